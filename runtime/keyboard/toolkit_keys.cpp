#include "runtime/keyboard/toolkit_keys.h"

#include "runtime/keyboard/key_codes.h"

namespace {

struct SpecialKey {
  int toolkit_key;
  int32_t code;
};

// F1..F10 (toolkit 1..10) are computed; the rest are listed.
constexpr SpecialKey special_keys[] = {
    {11, key::f11},         {12, key::f12},          {100, key::left},        {101, key::up},
    {102, key::right},      {103, key::down},        {104, key::page_up},     {105, key::page_down},
    {106, key::home},       {107, key::end},         {108, key::insert},      {112, key::shift_left},
    {113, key::shift_right}, {114, key::ctrl_left},  {115, key::ctrl_right},  {116, key::alt_left},
    {117, key::alt_right},
};

}  // namespace

int32_t keyboard_char_fixup(uint8_t character, bool ctrl, bool shift) {
  int32_t c = character;
  if (ctrl) {
    // X11 reports Ctrl+Backspace, Ctrl+Tab and Ctrl+Enter with the key's
    // own character, not a control letter; they stay those keys so the
    // Ctrl column of their rows applies (Ctrl+H, Ctrl+I and Ctrl+M arrive
    // the same way and are taken as those keys too).
    if (c == 10)
      c = key::enter;
    else if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13)
      c += shift ? 64 : 96;
  }
  return c == key::rubout ? key::del : c;
}

int32_t special_key_code(int toolkit_key) {
  if (toolkit_key >= 1 && toolkit_key <= 10) return key::f1 + (toolkit_key - 1) * 0x100;
  for (const SpecialKey& k : special_keys)
    if (k.toolkit_key == toolkit_key) return k.code;
  return 0;
}
