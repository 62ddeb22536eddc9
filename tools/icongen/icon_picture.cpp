#include "tools/icongen/icon_picture.h"

#include <array>

#include "runtime/display/fonts.h"
#include "runtime/screen/palettes.h"

namespace {

// Text colours of the palette the icon uses.
constexpr int black = 0, blue = 1, light_blue = 9, yellow = 14;
constexpr int transparent = -1;

// Palette indexes of the 16x16 icon pixels, or transparent.
using Grid = std::array<int, icon_grid * icon_grid>;

void put(Grid& grid, int x, int y, int colour) {
  if (x >= 0 && x < icon_grid && y >= 0 && y < icon_grid) grid[y * icon_grid + x] = colour;
}

// A tile with its corner pixels cut off and a light edge, so that it
// stands out on a dark panel as well as on a light one.
void draw_tile(Grid& grid) {
  for (int y = 0; y < icon_grid; ++y)
    for (int x = 0; x < icon_grid; ++x) {
      const bool edge_x = x == 0 || x == icon_grid - 1, edge_y = y == 0 || y == icon_grid - 1;
      put(grid, x, y, edge_x && edge_y ? transparent : edge_x || edge_y ? light_blue : blue);
    }
}

// The ink of one 8x16 glyph with its top-left corner at (left, top).
void draw_glyph(Grid& grid, uint8_t code, int left, int top, int colour) {
  const uint8_t* rows = glyph_rows(16, code);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < glyph_width; ++x)
      if (rows[y * glyph_width + x] != 0) put(grid, left + x, top + y, colour);
}

Grid icon_grid_picture() {
  Grid grid;
  grid.fill(transparent);
  draw_tile(grid);
  // The question mark's ink is 7 columns wide and 10 rows high (rows 2 to
  // 11 of its cell); with the shadow it stands centred across the tile.
  draw_glyph(grid, '?', 5, 1, black);
  draw_glyph(grid, '?', 4, 0, yellow);
  return grid;
}

}  // namespace

RgbaImage draw_icon(int32_t size) {
  const Grid grid = icon_grid_picture();
  const int32_t scale = size / icon_grid;
  RgbaImage image;
  image.width = image.height = size;
  image.pixels.resize(static_cast<size_t>(size) * size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const int colour = grid[(y / scale) * icon_grid + x / scale];
      image.pixels[static_cast<size_t>(y) * size + x] = colour == transparent ? 0u : palette_256[colour];
    }
  return image;
}
