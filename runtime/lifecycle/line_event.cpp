#include "runtime/lifecycle/line_event.h"

#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/lifecycle/error_dialog.h"
#include "runtime/lifecycle/on_timer.h"
#include "runtime/lifecycle/program_thread.h"
#include "runtime/lifecycle/timing.h"
#include "runtime/platform/clock.h"

namespace {

// How long a paused program sleeps between looks when nothing rings.
constexpr int paused_check_ms = 100;

// Dispatcher state; program thread only.
struct DispatchState {
  HandlerRunner runner = nullptr;
  bool error_handler_running = false;  // no error handler exists in this program
  bool button_handler_running = false;
  bool key_handler_running = false;
};

DispatchState dispatch;

void run_handler(int32_t handler, int64_t argument) {
  if (dispatch.runner) dispatch.runner(handler, argument);
}

// Game-controller buttons: no input device is ever registered here, so the
// button-event table has no entries to scan.
bool dispatch_button_events() { return false; }

// Returns true when a handler ran, so the pass restarts from its beginning.
bool dispatch_key_events() {
  if (dispatch.key_handler_running) return false;
  for (int i = 1; i <= 31; ++i) {
    OnKeyEntry& entry = keyboard.on_key[i];
    if (entry.handler == 0 || entry.state != 1 || entry.count == 0) continue;
    dispatch.key_handler_running = true;
    --entry.count;
    run_handler(entry.handler, entry.handler_argument);
    dispatch.key_handler_running = false;
    return true;
  }
  return false;
}

void dispatch_timer_events() {
  for (int32_t slot = 0; slot < on_timer_count(); ++slot) {
    OnTimerEntry& entry = on_timer_entry(slot);
    if (!entry.present.load(std::memory_order_acquire) || entry.handler.load() == 0 ||
        entry.state.load() != 1 || entry.fired.load() != 1)
      continue;
    entry.fired.store(2, std::memory_order_release);
    run_handler(entry.handler.load(), entry.handler_argument);
    entry.fired.store(0, std::memory_order_release);
    shared_flags.wake_flag.store(1, std::memory_order_release);
  }
}

}  // namespace

void set_handler_runner(HandlerRunner runner) { dispatch.runner = runner; }

void dispatch_events() {
  if (dispatch.error_handler_running) return;
  while (dispatch_button_events()) {
  }
  while (dispatch_key_events()) {
  }
  dispatch_timer_events();
}

void rt_line_event(uint32_t line, uint32_t include_line, const char* include_file) {
  // The states below are read seq_cst, after the clear: see
  // request_line_event.
  take_line_event_request();
  for (;;) {
    // What ends a pause rings the bell: the key that resumes, and the
    // request that comes with shutdown. The bound is only a fallback.
    const uint64_t seen = shared_flags.program_wake.generation();
    if (shared_flags.closing.load()) park_program_thread();
    if (!(shared_flags.suspended.load() & 1)) break;
    shared_flags.program_wake.sleep_ms(paused_check_ms, seen);
  }
  if (shared_flags.pending_error.load() != 0) {
    error_location = {line, include_line, include_file};
    service_pending_error();
    return;
  }
  dispatch_events();
}
