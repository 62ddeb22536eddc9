#pragma once
// What the window's keyboard callbacks hand to key intake. Kept free of the
// toolkit's headers: the key numbers are the toolkit's documented values.
#include <cstdint>

// An 8-bit character from the keyboard callbacks (down and up alike) with
// the modifiers the toolkit reports, turned into the code for key_down or
// key_up. Ctrl+letter arrives from the toolkit as a control character;
// intake wants the letter and takes the Ctrl result from its own table.
int32_t keyboard_char_fixup(uint8_t character, bool ctrl, bool shift);

// The code of a toolkit special-key number, or 0 for a key that is ignored.
int32_t special_key_code(int toolkit_key);
