#pragma once
// What a key of the web page becomes for key intake: the browser's `key`
// and `code` names and its modifier flags in, the code that the desktop
// window hands to key intake for the same key out. Free of the browser's
// headers, so that it can be tested on its own.
#include <cstdint>
#include <string_view>

struct PageKey {
  std::string_view key;   // KeyboardEvent.key: "a", "Enter", "F5", "Pause" ...
  std::string_view code;  // KeyboardEvent.code: the physical key, "KeyA", "ShiftLeft" ...
  bool ctrl = false, shift = false, alt = false;
};

// The code for key_down and key_up, or 0 for a key the game does not take
// (the browser then keeps it: Meta, the lock keys, dead keys, characters
// outside Latin-1).
int32_t page_key_code(const PageKey& key);

// The modifier flags packed in one number, as the page passes them.
inline constexpr int32_t page_ctrl = 1, page_shift = 2, page_alt = 4;
