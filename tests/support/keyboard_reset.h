#pragma once
// Puts everything key intake touches back to its start-up state: the
// keyboard queues and lists, the flags keys set, the full-screen request
// and INKEY$'s polling history.
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/full_screen_request.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/lifecycle/timing.h"

inline void reset_keyboard() {
  keyboard_clear_for_tests();
  shared_flags.pending_error = 0;
  shared_flags.event_flag = 0;
  shared_flags.stop_requested = 0;
  shared_flags.suspended = 0;
  shared_flags.wake_flag = 0;
  full_screen_state.full_screen = 0;
  full_screen_state.full_screen_request = -1;
  full_screen_state.full_screen_smooth = 0;
  full_screen_state.force_new_frame = 0;
  inkey_reset_polling();
}
