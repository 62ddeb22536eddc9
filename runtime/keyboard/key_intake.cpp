#include "runtime/keyboard/key_intake.h"

#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/lifecycle/shared_flags.h"
#include "runtime/lifecycle/timing.h"

namespace {

// Make codes of the modifier and lock keys; -1 for every other code.
int modifier_make_code(int32_t code) {
  switch (code) {
    case key::shift_left: return 42;
    case key::shift_right: return 54;
    case key::ctrl_left:
    case key::ctrl_right: return 29;
    case key::alt_left:
    case key::alt_right: return 56;
    case key::caps_lock: return 58;
    case key::num_lock: return 69;
    case key::scroll_lock_key: return 70;
    default: return -1;
  }
}

bool ctrl_down() { return key_is_down(key::ctrl_left) || key_is_down(key::ctrl_right); }

void toggle_state(int32_t state) {
  if (key_is_down(state))
    keys_down_remove(state);
  else
    keys_down_add(state);
}

// Returns true when the key was used up by the runtime itself.
bool runtime_key(int32_t code) {
  if (code == key::break_key || (code == key::scroll_lock_key && ctrl_down())) {
    shared_flags.stop_requested.store(1, std::memory_order_release);
    return true;
  }
  if (code == key::pause || (code == key::num_lock && ctrl_down())) {
    shared_flags.suspended.fetch_or(1, std::memory_order_acq_rel);
    shared_flags.event_flag.store(1, std::memory_order_release);
    return true;
  }
  if (shared_flags.suspended.load(std::memory_order_acquire) & 1) {
    shared_flags.suspended.fetch_and(static_cast<uint8_t>(~1u), std::memory_order_acq_rel);
    return true;
  }
  return false;
}

}  // namespace

void key_down(int32_t code) {
  if (code == 0) code = key::nul_character;
  const bool was_down = code == key::scroll_lock_key && key_is_down(code);
  keys_down_add(code);
  if (!runtime_key(code)) {
    key_event_push(code);
    if (int make = modifier_make_code(code); make >= 0) {
      scan_code_push(static_cast<uint8_t>(make));
      // A held Scroll Lock repeats its press; only a fresh press toggles.
      if (code == key::scroll_lock_key && !was_down && !ctrl_down()) toggle_state(key::scroll_lock_on);
      update_keyboard_flags();
    }
  }
  timing.wake_flag.store(1, std::memory_order_release);
}

void key_up(int32_t code) {
  if (code == 0) code = key::nul_character;
  keys_down_remove(code);
  key_event_push(-static_cast<int64_t>(code));
  if (int make = modifier_make_code(code); make >= 0) {
    scan_code_push(static_cast<uint8_t>(make + 128));
    update_keyboard_flags();
  }
}
