#include "frontends/web/page_keys.h"

#include "runtime/keyboard/key_codes.h"

namespace {

struct NamedKey {
  std::string_view name;
  int32_t code;
};

// By `code`: which of the two Shift, Ctrl or Alt keys it is.
constexpr NamedKey modifier_keys[] = {
    {"ShiftLeft", key::shift_left}, {"ShiftRight", key::shift_right}, {"ControlLeft", key::ctrl_left},
    {"ControlRight", key::ctrl_right}, {"AltLeft", key::alt_left},    {"AltRight", key::alt_right},
};

// By `key`: the keys that type no character. F1 to F10 are computed.
constexpr NamedKey named_keys[] = {
    {"Backspace", 8},           {"Tab", 9},
    {"Enter", key::enter},      {"Escape", 27},
    {"ArrowUp", key::up},       {"ArrowDown", key::down},
    {"ArrowLeft", key::left},   {"ArrowRight", key::right},
    {"Home", key::home},        {"End", key::end},
    {"PageUp", key::page_up},   {"PageDown", key::page_down},
    {"Insert", key::insert},    {"Delete", key::del},
    {"F11", key::f11},          {"F12", key::f12},
    {"ScrollLock", key::scroll_lock_key}, {"AltGraph", key::alt_right},
};

int32_t lookup(const NamedKey* table, size_t count, std::string_view name) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].name == name) return table[i].code;
  return 0;
}

int32_t function_key(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return 0;
  int n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 10 ? key::f1 + (n - 1) * 0x100 : 0;
}

// One UTF-8 character of Latin-1 (the byte range key intake takes), or 0.
int32_t latin1_character(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  if (text.size() == 1 && byte(0) >= 32 && byte(0) < 127) return byte(0);
  if (text.size() == 2 && (byte(0) == 0xC2 || byte(0) == 0xC3) && (byte(1) & 0xC0) == 0x80)
    return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  return 0;
}

// The window hands Ctrl+letter over as the letter (key intake applies its
// own Ctrl column): lower case, or upper case with Shift. Ctrl+H, I, J and
// M are the exception: X11 types them as Backspace, Tab and Enter, and the
// window takes them as those keys.
int32_t with_ctrl(int32_t c, bool shift) {
  const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
  if (!lower && !upper) return c;
  const int32_t control = (c | 0x20) - 'a' + 1;
  if (control == 10) return key::enter;
  if (control == 8 || control == 9 || control == 13) return control;
  return shift ? (c & ~0x20) : (c | 0x20);
}

}  // namespace

int32_t page_key_code(const PageKey& k) {
  // Ctrl+Pause is Break on a PC keyboard; some browsers name it Cancel.
  if (k.code == "Pause" || k.key == "Pause" || k.key == "Cancel")
    return k.ctrl || k.key == "Cancel" ? key::break_key : key::pause;
  if (int32_t code = lookup(modifier_keys, std::size(modifier_keys), k.code)) return code;
  if (int32_t code = lookup(named_keys, std::size(named_keys), k.key)) return code;
  if (int32_t code = function_key(k.key)) return code;
  const int32_t c = latin1_character(k.key);
  return k.ctrl ? with_ctrl(c, k.shift) : c;
}
