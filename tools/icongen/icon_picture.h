#pragma once
// The game's icon, drawn from its own 8x16 font and its text palette: a
// yellow question mark with a black shadow on a blue tile, the colours of
// the game's title screen. The picture is 16x16 icon pixels; every size
// that is a multiple of 16 shows each of them as a whole square.
#include <cstdint>

#include "tools/icongen/png_file.h"

inline constexpr int32_t icon_grid = 16;

// The icon at `size` pixels square; size must be a multiple of icon_grid.
RgbaImage draw_icon(int32_t size);
