#pragma once
// The built-in colour tables. They are constant data computed at compile
// time, so nothing has to copy them at start-up before the first screen.
#include <array>
#include <cstdint>

// The 256-colour default palette as 0xAARRGGBB with alpha 0xFF: entries
// 0-15 are the 16 text colours, 16-31 a grey ramp, 32-247 nine groups of 24
// hues, 248-255 black. Components come from 6-bit levels v as v*255/63,
// rounded to the nearest integer.
extern const std::array<uint32_t, 256> palette_256;

// The 64-colour palette (0xAARRGGBB, alpha 0xFF). Index bits 0, 1, 2 add
// 0xAA to blue, green, red; bits 3, 4, 5 add 0x55 to blue, green, red.
extern const std::array<uint32_t, 64> palette_64;

// Screen mode 10's pseudo-colours: two blink phases of nine RGB values,
// entry phase * 9 + c. These carry no alpha byte.
extern const std::array<uint32_t, 18> mode10_blink_table;

// Every 16-colour mode shows the first 16 entries of palette_256.
inline constexpr int text_palette_size = 16;
