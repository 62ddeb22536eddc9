// Image creation: the per-mode record defaults and default palettes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/screen/font_cells.h"
#include "runtime/screen/palettes.h"
#include "runtime/screen/screen_state.h"
#include "runtime/screen/text_cells.h"

namespace {

// The starting values of one mode. fill_palette is null for mode 32 alone, and apply_mode returns
// before it would call it.
struct ModeDefaults {
  int32_t mode;
  uint8_t bytes_per_pixel, bits_per_pixel;
  uint32_t foreground, background;
  int32_t font;
  void (*fill_palette)(uint32_t* palette);
};

void palette_text(uint32_t* p) { std::copy_n(palette_256.begin(), text_palette_size, p); }
void palette_all_256(uint32_t* p) { std::copy(palette_256.begin(), palette_256.end(), p); }
// Colours 1 to 3 start as the set COLOR picks for an odd background.
void palette_cga(uint32_t* p) {
  const int entries[4] = {0, 3, 5, 7};
  for (int i = 0; i < 4; ++i) p[i] = palette_256[entries[i]];
}
// Black and white, opaque like every other palette colour, so a frame or a
// copy into a 32-bit image does not come out transparent.
void palette_mono(uint32_t* p) {
  p[0] = 0xFF000000u;
  p[1] = 0xFFFFFFFFu;
}
void palette_ega(uint32_t* p) {
  const int entries[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) p[i] = palette_64[entries[i]];
}
// Mode 10 palette entries are indexes into the blink table, not colours.
void palette_blink(uint32_t* p) {
  // The indexes go into entries 4 to 7, and COLOR later replaces entry 4 with its background.
  // Entries 0 to 3 stay zero from the allocation.
  const uint32_t entries[4] = {0, 4, 6, 8};
  std::copy_n(entries, 4, p + 4);
}

constexpr ModeDefaults mode_defaults[] = {
    {0, 2, 16, 7, 0, 16, palette_text},      {1, 1, 2, 3, 0, 8, palette_cga},
    {2, 1, 1, 1, 0, 8, palette_mono},        {7, 1, 4, 15, 0, 8, palette_text},
    {8, 1, 4, 15, 0, 8, palette_text},       {9, 1, 4, 15, 0, 14, palette_ega},
    {10, 1, 2, 3, 0, 14, palette_blink},     {11, 1, 1, 1, 0, 16, palette_mono},
    {12, 1, 4, 15, 0, 16, palette_text},     {13, 1, 8, 15, 0, 8, palette_all_256},
    {256, 1, 8, 15, 0, 16, palette_all_256}, {32, 4, 32, 0xFFFFFFFFu, 0xFF000000u, 16, nullptr},
};

const ModeDefaults* find_mode(int32_t mode) {
  for (const ModeDefaults& d : mode_defaults)
    if (d.mode == mode) return &d;
  return nullptr;
}

// Shifting a 32-bit value by 32 is undefined, so full width is handled apart. Four bits give 16 -
// 1 = 15.
uint32_t mask_for_bits(uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

void set_text_defaults(ImageRecord& r) {
  r.is_text = 1;
  r.cursor_visible = 0;
  r.cursor_start = 4;
  r.cursor_stop = 4;
}

// Relies on the zero-filled slot for the viewport's top left corner and its offsets. The far
// corner is inclusive: a width of 320 gives viewport_x2 = 319 and cursor_x = 160.
void set_graphics_defaults(ImageRecord& r) {
  GraphicsState& g = r.graphics;
  g.cursor_x = r.width / 2.0f;
  g.cursor_y = r.height / 2.0f;
  g.viewport_x2 = r.width - 1;
  g.viewport_y2 = r.height - 1;
  g.scale_x = g.scale_y = 1.0f;
}

// The colours and palette a mode starts with; false when the palette
// cannot be allocated.
bool apply_mode(ImageRecord& r, const ModeDefaults& d) {
  r.bytes_per_pixel = d.bytes_per_pixel;
  r.bits_per_pixel = d.bits_per_pixel;
  r.color_mask = mask_for_bits(d.bits_per_pixel);
  r.foreground = d.foreground;
  r.background = d.background;
  r.draw_color = d.foreground;
  r.font = d.font;
  // 32-bit pixels hold the colours themselves, so the palette stays null.
  if (d.mode == 32) return true;
  // There are 256 entries whatever the mode; those its filler does not set stay zero.
  r.palette = static_cast<uint32_t*>(std::calloc(256, sizeof(uint32_t)));
  if (!r.palette) return false;
  // Without this flag release_image would not free the palette.
  r.flags |= image_owns_palette;
  d.fill_palette(r.palette);
  r.transparent_color = -1;
  return true;
}

}  // namespace

bool is_image_mode(int32_t mode) { return find_mode(mode) != nullptr; }

// Returns the new index, or 0 on failure. The buffer stays the caller's in both cases, because
// image_owns_pixels is not set here.
int32_t create_image_on_buffer(uint8_t* buffer, int32_t width, int32_t height, int32_t mode) {
  const ModeDefaults* d = find_mode(mode);
  if (!d) return 0;
  int32_t index = alloc_image_slot();
  if (!index) return 0;
  ImageRecord& r = image_at(index);
  r.pixels = buffer;
  r.width = static_cast<uint16_t>(width);
  r.height = static_cast<uint16_t>(height);
  r.screen_mode = static_cast<uint16_t>(mode);
  r.print_mode = 3;
  r.graphics.draw_scale = 1.0;
  if (!apply_mode(r, *d)) {
    free_image_slot(index);
    return 0;
  }
  if (mode == 0)
    set_text_defaults(r);
  else
    set_graphics_defaults(r);
  // Comes last because the view rows are counted from is_text, the height and the font.
  set_image_font(r.font, r);
  return index;
}

int32_t create_image(int32_t width, int32_t height, int32_t mode) {
  const ModeDefaults* d = find_mode(mode);
  if (!d || width < 1 || height < 1) return 0;
  // Widened before multiplying, so the product is not computed in 32-bit int. Text needs two bytes
  // for each of these cells.
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  uint8_t* buffer =
      static_cast<uint8_t*>(mode == 0 ? std::malloc(count * 2) : std::calloc(count, d->bytes_per_pixel));
  if (!buffer) return 0;
  // Splits 0x0720 into character 0x20 and attribute 0x07.
  if (mode == 0) fill_cells(buffer, count, blank_cell & 0xFF, blank_cell >> 8);
  int32_t index = create_image_on_buffer(buffer, width, height, mode);
  if (!index) {
    std::free(buffer);
    return 0;
  }
  // Ownership passes to the record only once creation has succeeded; until then a failure frees
  // the buffer above.
  image_at(index).flags |= image_owns_pixels;
  return index;
}

void reset_view(ImageRecord& r) {
  r.view_top = 1;
  // Leaves the last row out of the view: 25 rows give 1 to 24. A one-row image keeps row 1, so the
  // view is never empty.
  r.view_bottom = static_cast<int16_t>(std::max(1, text_rows(r) - 1));
}

// A new font changes the row count on graphics pages, so the cursor goes home and the view is
// recomputed after the font is stored.
void set_image_font(int32_t font, ImageRecord& r) {
  r.font = font;
  r.cursor_col = 1;
  r.cursor_row = 1;
  reset_view(r);
}

// Acts on the current write page and leaves its palette alone. A mode missing from the table gets
// 15 on 0.
void reset_page_colors() {
  ImageRecord& r = write_image();
  const ModeDefaults* d = find_mode(r.screen_mode);
  r.foreground = d ? d->foreground : 15;
  r.background = d ? d->background : 0;
  r.draw_color = r.foreground;
}
