#include "frontends/terminal/terminal_keys.h"

#include "runtime/display/cp437.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"

namespace {

int32_t function_key_code(uint32_t n) {
  if (n >= 1 && n <= 10) return key::f1 + static_cast<int32_t>(n - 1) * 0x100;
  if (n == 11) return key::f11;
  if (n == 12) return key::f12;
  return 0;
}

// Ctrl+letter arrives as a control character; intake wants the letter with
// Ctrl held and takes the control result from its own table, as it does
// for the window.
struct Base {
  int32_t code = 0;
  int32_t modifier = 0;  // 0, or the code of a modifier held around the key
};

Base character_base(uint32_t c) {
  if (c == terminal_interrupt_character) return {key::break_key};
  if (c == 8 || c == 127) return {8};  // terminals send either for Backspace
  if (c == 9) return {9};
  if (c == 10 || c == 13) return {key::enter};
  if (c == 27) return {27};
  if (c >= 1 && c <= 26) return {static_cast<int32_t>('a' + c - 1), key::ctrl_left};
  if (c < 32) return {};
  const int32_t pc = unicode_to_cp437(c);
  return {pc > 0 ? pc : 0};
}

}  // namespace

int32_t unicode_to_cp437(uint32_t code_point) {
  if (code_point >= 32 && code_point < 127) return static_cast<int32_t>(code_point);
  for (int c = 128; c < 256; ++c)
    if (cp437_to_unicode[c] == code_point) return c;
  // The symbols of codes 1-31 are pictures on the screen, not keys.
  return -1;
}

std::vector<IntakeStep> intake_steps(const TerminalKey& key) {
  Base base;
  switch (key.kind) {
    case TerminalKey::Kind::character:
      base = character_base(key.value);
      break;
    case TerminalKey::Kind::extended:
      if (key::is_extended(static_cast<int32_t>(key.value))) base = {static_cast<int32_t>(key.value)};
      break;
    case TerminalKey::Kind::function:
      if (key.value >= 13 && key.value <= 24)
        base = {function_key_code(key.value - 12), key::shift_left};
      else
        base = {function_key_code(key.value)};
      break;
    case TerminalKey::Kind::back_tab:
      base = {9, key::shift_left};
      break;
  }
  if (base.code == 0) return {};
  // Break stands alone; Alt+Enter would cycle the window's full-screen
  // modes, which mean nothing in a terminal.
  if (base.code == key::break_key) return {{true, key::break_key}, {false, key::break_key}};
  if (key.alt && base.code == key::enter) return {};

  std::vector<IntakeStep> steps;
  if (key.alt) steps.push_back({true, key::alt_left});
  if (base.modifier) steps.push_back({true, base.modifier});
  steps.push_back({true, base.code});
  steps.push_back({false, base.code});
  if (base.modifier) steps.push_back({false, base.modifier});
  if (key.alt) steps.push_back({false, key::alt_left});
  return steps;
}

void apply_intake_steps(const std::vector<IntakeStep>& steps) {
  for (const IntakeStep& s : steps) {
    if (s.down)
      key_down(s.code);
    else
      key_up(s.code);
  }
}
