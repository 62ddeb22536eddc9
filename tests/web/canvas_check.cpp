// gf_canvas_check FILE WIDTH HEIGHT: reads a text screen back from the web
// page's canvas (raw RGBA bytes, rows top to bottom), then has frame
// production draw the cells it read and compares the two pictures pixel by
// pixel. Prints the text and the attributes of every row, and the verdict:
//   ROW nn|<80 characters>|     code page 437 bytes, 0 as a blank
//   ATTR nn|<80 two-digit hex attributes>|
//   FRAME same | FRAME differs pixels=N first=X,Y
// A cell is read by matching its 8x16 pixels against every glyph of the
// font in two colours of the text palette; one that matches none reads as
// character 0xFF in attribute 0 and makes the frames differ.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/shared_flags.h"
#include "runtime/display/fonts.h"
#include "runtime/display/frame_production.h"
#include "runtime/display/frame_slots.h"
#include "runtime/screen/palettes.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/screen/text_cells.h"
#include "runtime/strings/string_storage.h"

namespace {

constexpr int columns = 80, rows = 25, cell_width = 8, cell_height = 16;

struct Canvas {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  uint32_t rgb(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
};

int palette_index(uint32_t rgb) {
  for (int i = 0; i < text_palette_size; ++i)
    if ((palette_256[i] & 0xFFFFFF) == rgb) return i;
  return -1;
}

bool glyph_pixel(int character, int i) { return font_8x16[static_cast<size_t>(character) * 128 + i] != 0; }

std::string mask_key(const std::vector<bool>& set) {
  std::string key(128, '0');
  for (int i = 0; i < 128; ++i) key[i] = set[i] ? '1' : '0';
  return key;
}

// The character whose glyph sets exactly the pixels in `set`, or -1;
// printable ASCII first, so that look-alikes read as the letters they show.
int glyph_for(const std::vector<bool>& set) {
  static const std::map<std::string, int> glyphs = [] {
    std::map<std::string, int> table;
    std::vector<bool> mask(128);
    for (int pass = 0; pass < 2; ++pass) {
      for (int c = 0; c < 256; ++c) {
        if ((c >= 32 && c < 127) != (pass == 0)) continue;
        for (int i = 0; i < 128; ++i) mask[i] = glyph_pixel(c, i);
        table.emplace(mask_key(mask), c);
      }
    }
    return table;
  }();
  const auto it = glyphs.find(mask_key(set));
  return it == glyphs.end() ? -1 : it->second;
}

// The (character, attribute) cell that the pixels at (col, row) show.
uint16_t read_cell(const Canvas& canvas, int col, int row) {
  const int left = col * cell_width, top = row * cell_height;
  const uint32_t background = canvas.rgb(left, top);
  uint32_t foreground = background;
  std::vector<bool> set(128);
  for (int i = 0; i < 128; ++i) {
    const uint32_t p = canvas.rgb(left + i % 8, top + i / 8);
    set[i] = p != background;
    if (set[i]) foreground = p;
  }
  int character = glyph_for(set);
  int fg = palette_index(foreground), bg = palette_index(background);
  if (character < 0) {
    // The glyph may cover the top-left pixel: try the colours the other way.
    for (int i = 0; i < 128; ++i) set[i] = !set[i];
    character = glyph_for(set);
    std::swap(fg, bg);
  }
  if (character == ' ' && fg == bg) fg = 7;
  if (character < 0 || fg < 0 || bg < 0 || bg > 7) return make_cell(0xFF, 0);
  return make_cell(static_cast<uint8_t>(character), static_cast<uint8_t>(fg | bg << 4));
}

std::vector<uint32_t> produce(const std::vector<uint16_t>& cells) {
  shared_flags.autodisplay = 0;
  string_storage_startup();
  screen_startup();
  reset_frame_production();
  ImageRecord& page = image_at(screen.pages[0]);
  page.cursor_visible = 0;
  for (size_t i = 0; i < cells.size(); ++i) store_cell(page.pixels + 2 * i, cells[i]);
  produce_frame();
  for (const FrameSlot& s : frame_slots.slot)
    if (s.state.load() == slot_ready) return {s.pixels.get(), s.pixels.get() + s.width * s.height};
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gf_canvas_check FILE WIDTH HEIGHT\n");
    return 2;
  }
  Canvas canvas;
  canvas.width = std::atoi(argv[2]);
  canvas.height = std::atoi(argv[3]);
  std::ifstream in(argv[1], std::ios::binary);
  canvas.rgba.assign(std::istreambuf_iterator<char>(in), {});
  if (canvas.width != columns * cell_width || canvas.height != rows * cell_height ||
      canvas.rgba.size() != static_cast<size_t>(canvas.width) * canvas.height * 4) {
    std::fprintf(stderr, "gf_canvas_check: expected a 640x400 RGBA picture\n");
    return 2;
  }

  std::vector<uint16_t> cells;
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < columns; ++col) cells.push_back(read_cell(canvas, col, row));
  for (int row = 0; row < rows; ++row) {
    std::string text, attributes;
    for (int col = 0; col < columns; ++col) {
      const uint16_t cell = cells[row * columns + col];
      text += (cell & 0xFF) == 0 ? ' ' : static_cast<char>(cell & 0xFF);
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", cell >> 8);
      attributes += hex;
    }
    std::printf("ROW %02d|%s|\nATTR %02d|%s|\n", row + 1, text.c_str(), row + 1, attributes.c_str());
  }

  const std::vector<uint32_t> frame = produce(cells);
  if (frame.size() != static_cast<size_t>(canvas.width) * canvas.height) {
    std::printf("FRAME none\n");
    return 1;
  }
  long differing = 0;
  int first_x = -1, first_y = -1;
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x)
      if ((frame[static_cast<size_t>(y) * canvas.width + x] & 0xFFFFFF) != canvas.rgb(x, y) && differing++ == 0) {
        first_x = x;
        first_y = y;
      }
  if (differing == 0)
    std::printf("FRAME same\n");
  else
    std::printf("FRAME differs pixels=%ld first=%d,%d\n", differing, first_x, first_y);
  return 0;
}
