#include "runtime/lifecycle/startup.h"

#include <cstring>
#include <unistd.h>

#include "runtime/core/errors.h"
#include "runtime/core/key_state.h"
#include "runtime/core/low_memory.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/lifecycle/command_line.h"
#include "runtime/lifecycle/control_thread.h"
#include "runtime/lifecycle/on_timer.h"
#include "runtime/lifecycle/timing.h"
#include "runtime/platform/threads.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/string_storage.h"

namespace {

// Keys already held or locked when the program starts, so that the flag
// bytes are right before the first statement runs.
void initial_key_states() {
  KeyStateSource& keys = key_state_source();
  if (keys.lock_on(LockKey::scroll)) keys_down_add(key::scroll_lock_on);
  const struct {
    HeldKey key;
    int32_t code;
  } held[] = {
      {HeldKey::scroll_lock, key::scroll_lock_key}, {HeldKey::shift_left, key::shift_left},
      {HeldKey::shift_right, key::shift_right},     {HeldKey::ctrl_left, key::ctrl_left},
      {HeldKey::ctrl_right, key::ctrl_right},       {HeldKey::alt_left, key::alt_left},
      {HeldKey::alt_right, key::alt_right},
  };
  for (const auto& h : held)
    if (keys.held(h.key)) key_down(h.code);
  if (keys.lock_on(LockKey::caps)) key_down(key::caps_lock);
  if (keys.lock_on(LockKey::num)) key_down(key::num_lock);
  update_keyboard_flags();
  keyboard_reset_queues();
}

void start_worker(ThreadBody body, const char* name) {
  // A thread that cannot be created means the system is out of resources.
  if (!start_thread(body, name)) rt_error(257);
}

}  // namespace

void runtime_startup(int argc, char** argv, const RuntimeOptions& options) {
  set_program_main(options.program_main);
  set_handler_runner(options.handler_runner);
  on_timer_startup();
  on_key_table_defaults();
  std::memset(low_memory.bytes, 0, sizeof low_memory.bytes);
  string_storage_startup();
  directories_startup();
  command_line_startup(argc, argv);
  timing_startup();
  initial_key_states();
  screen_startup();
  timer_thread_expected();
  start_worker(program_thread_main, "gf-program");
  start_worker(timer_thread_main, "gf-timer");
  // From here on a screen rebuild must hand off with frame production.
  screen_set_threads_running(true);
  start_worker(control_thread_main, "gf-control");
}

void runtime_main(int argc, char** argv, const RuntimeOptions& options) {
  runtime_startup(argc, argv, options);
  if (options.front_end) options.front_end();
  for (;;) pause();
}
