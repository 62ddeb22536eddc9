#include "runtime/keyboard/key_intake.h"

#include <mutex>

#include "runtime/core/front_end_wake.h"
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/full_screen_request.h"
#include "runtime/keyboard/key_buffer.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_translation.h"
#include "runtime/keyboard/keyboard_state.h"

namespace {

struct Modifiers {
  bool shift, ctrl, alt;
};

Modifiers modifiers_held() {
  return {key_is_down(key::shift_left) || key_is_down(key::shift_right),
          key_is_down(key::ctrl_left) || key_is_down(key::ctrl_right),
          key_is_down(key::alt_left) || key_is_down(key::alt_right)};
}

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

// The NUL key is recorded under its own code, and looked up as character 0.
int32_t table_code(int32_t code) { return code == key::nul_character ? 0 : code; }

void toggle_state(int32_t state) {
  if (key_is_down(state))
    keys_down_remove(state);
  else
    keys_down_add(state);
}

void push_scan(int scan) { scan_code_push(static_cast<uint8_t>(scan)); }

// Returns true when the key was used up by the runtime itself.
bool runtime_key(int32_t code) {
  const Modifiers held = modifiers_held();
  if (code == key::break_key || (code == key::scroll_lock_key && held.ctrl)) {
    shared_flags.stop_requested.store(1, std::memory_order_release);
    return true;
  }
  if (code == key::pause || (code == key::num_lock && held.ctrl)) {
    shared_flags.suspended.fetch_or(1);
    request_line_event();
    return true;
  }
  // While paused, the next key only resumes the program.
  if (shared_flags.suspended.load(std::memory_order_acquire) & 1) {
    shared_flags.suspended.fetch_and(static_cast<uint8_t>(~1u), std::memory_order_acq_rel);
    // A picture drawn during the pause is still to be shown.
    wake_front_end();
    return true;
  }
  if (code == key::enter && held.alt) {
    full_screen_cycle();
    wake_front_end();
    return true;
  }
  // ON KEY trapping would come here; no statement in this runtime can give
  // an entry a handler, so no key is ever trapped.
  return false;
}

int32_t pick_result(const KeyTranslation& row, Modifiers held) {
  if (held.alt) return row.alt;
  if (held.ctrl) return row.ctrl;
  if (held.shift) return row.shift;
  return row.normal;
}

// A result is nothing (0), a character with the row's scan code, or an
// extended code queued as character 0 with code / 256.
void queue_result(int32_t result, uint8_t row_scan) {
  if (result == 0) return;
  if (result > 255)
    key_buffer_put(0, static_cast<uint8_t>(result >> 8));
  else
    key_buffer_put(static_cast<uint8_t>(result), row_scan);
}

void character_down(int32_t character) {
  const KeyTranslation& row = translation_row(character);
  if (row.scan == 0) {
    key_buffer_put(static_cast<uint8_t>(character), 0);
    return;
  }
  push_scan(row.scan);
  queue_result(pick_result(row, modifiers_held()), row.scan);
}

void extended_down(int32_t code, bool insert_was_down) {
  const KeyTranslation& row = translation_row(code);
  if (row.normal == 0) {
    key_buffer_put(0, static_cast<uint8_t>(code >> 8));
    return;
  }
  push_scan(row.scan);
  const Modifiers held = modifiers_held();
  if (code == key::insert) {
    // Auto-repeat of a held Insert, and Shift/Ctrl/Alt+Insert, leave the
    // insert state alone.
    if (!insert_was_down && !held.shift && !held.ctrl && !held.alt) toggle_state(key::insert_on);
    // The flags carry "Insert key held" too, so they change on every press.
    update_keyboard_flags();
  }
  queue_result(pick_result(row, held), row.scan);
}

void modifier_down(int32_t code, int make, bool scroll_was_down) {
  push_scan(make);
  // A held Scroll Lock repeats its press; only a fresh press toggles.
  if (code == key::scroll_lock_key && !scroll_was_down && !modifiers_held().ctrl)
    toggle_state(key::scroll_lock_on);
  update_keyboard_flags();
}

// The buffer and the scan-code queue, by the kind of code.
void route_key_down(int32_t code, bool was_down) {
  const int32_t c = table_code(code);
  if (key::is_character(c))
    character_down(c);
  else if (key::is_extended(c))
    extended_down(c, was_down);
  else if (int make = modifier_make_code(c); make >= 0)
    modifier_down(c, make, was_down);
}

void route_key_up(int32_t code) {
  const int32_t c = table_code(code);
  if (key::is_character(c) || key::is_extended(c)) {
    const KeyTranslation& row = translation_row(c);
    if (row.normal == 0) return;
    push_scan(row.scan + 128);
    if (c == key::insert) update_keyboard_flags();
  } else if (int make = modifier_make_code(c); make >= 0) {
    push_scan(make + 128);
    update_keyboard_flags();
  }
}

void press(int32_t code) {
  if (code == 0) code = key::nul_character;
  // Only Insert and Scroll Lock care whether this is an auto-repeat.
  const bool was_down = (code == key::insert || code == key::scroll_lock_key) && key_is_down(code);
  keys_down_add(code);
  if (!runtime_key(code)) {
    key_event_push(code);
    route_key_down(code, was_down);
  }
  shared_flags.wake_flag.store(1, std::memory_order_release);
  shared_flags.program_wake.ring();
}

void release(int32_t code) {
  if (code == 0) code = key::nul_character;
  keys_down_remove(code);
  key_event_push(-static_cast<int64_t>(code));
  route_key_up(code);
}

// Caps Lock and Num Lock are kept as their key codes in the keys-down list;
// a difference is mended by a press or a release.
void sync_toggle_key(bool on, int32_t code) {
  if (on == key_is_down(code)) return;
  if (on)
    press(code);
  else
    release(code);
  update_keyboard_flags();
}

}  // namespace

void key_down(int32_t code) {
  std::lock_guard<std::mutex> one_writer(keyboard.intake_mutex);
  press(code);
}

void key_up(int32_t code) {
  std::lock_guard<std::mutex> one_writer(keyboard.intake_mutex);
  release(code);
}

void sync_lock_states(const LockStates& system) {
  std::lock_guard<std::mutex> one_writer(keyboard.intake_mutex);
  if (system.scroll != key_is_down(key::scroll_lock_on)) {
    if (system.scroll)
      keys_down_add(key::scroll_lock_on);
    else
      keys_down_remove(key::scroll_lock_on);
    update_keyboard_flags();
  }
  sync_toggle_key(system.caps, key::caps_lock);
  sync_toggle_key(system.num, key::num_lock);
}
