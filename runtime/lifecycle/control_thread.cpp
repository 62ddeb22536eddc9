/*
 * Runs the loop that paces the runtime: each pass lasts at least 16 ms, refreshes the tick count,
 * raises the retrace flags and alternates between frame work and lock-key sync. Exit and stop
 * requests from other threads are polled here and lead to the shutdown handshake.
 */
#include "runtime/lifecycle/control_thread.h"

#include "runtime/core/key_state.h"
#include "runtime/core/low_memory.h"
#include "runtime/core/shared_flags.h"
#include "runtime/display/frame_production.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/lifecycle/on_timer.h"
#include "runtime/lifecycle/timing.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"

namespace {

bool exit_requested() { return shared_flags.exit_request.load(std::memory_order_acquire) != 0; }
bool stop_requested() { return shared_flags.stop_requested.load(std::memory_order_acquire) != 0; }

}  // namespace

void update_tick_count() {
  // Truncated to whole ticks: 101,000 ms gives 1838 (0x72E), stored as 2E, 07, 00. A full day
  // stays below 1.6 million, so three bytes are enough.
  const uint32_t ticks = static_cast<uint32_t>(time_of_day_ms() * 0.0182);
  poke_shared(mem::tick_count, static_cast<uint8_t>(ticks));
  poke_shared(mem::tick_count + 1, static_cast<uint8_t>(ticks >> 8));
  poke_shared(mem::tick_count + 2, static_cast<uint8_t>(ticks >> 16));
}

void sync_lock_keys() {
  // The questions to the system are asked before key intake is locked.
  KeyStateSource& system = key_state_source();
  LockStates states;
  states.scroll = system.lock_on(LockKey::scroll);
  states.caps = system.lock_on(LockKey::caps);
  states.num = system.lock_on(LockKey::num);
  sync_lock_states(states);
}

void shutdown_process() {
  // Set before the wake-ups, so a thread roused by them already finds it and can acknowledge.
  shared_flags.closing.store(1);
  request_line_event();
  timer_thread_wake();
  const int32_t both = ack_program_thread | ack_timer_thread;
  while (shared_flags.thread_acks.load(std::memory_order_acquire) != both) sleep_ms(16);
  // No BASIC file numbers exist in this runtime, so there is nothing to close.
  process_exit(0);
}

void control_thread_main() {
  bool frame_turn = false;
  for (;;) {
    if (exit_requested()) shutdown_process();
    update_tick_count();
    sleep_ms(15);
    shared_flags.retrace[0].store(1, std::memory_order_release);
    shared_flags.retrace[1].store(1, std::memory_order_release);
    sleep_ms(1);
    if (stop_requested()) shutdown_process();
    frame_turn = !frame_turn;
    // Every second pass, so frames come at least 32 ms apart. The blink counter advances even with
    // automatic display off.
    if (frame_turn) {
      // Nonzero includes the -1 from rt_display, which still needs one more frame.
      if (shared_flags.autodisplay.load(std::memory_order_acquire) != 0) produce_frame();
      frame_production.blink_counter.fetch_add(1, std::memory_order_relaxed);
    }
    shared_flags.retrace[1].store(0, std::memory_order_release);
    if (!frame_turn) sync_lock_keys();
  }
}
