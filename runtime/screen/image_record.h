#pragma once
// The record that describes one image: a text page of character/attribute
// cells or a graphics surface.
#include <cstdint>

#include "runtime/screen/shared_field.h"

// Flag bits of ImageRecord::flags.
inline constexpr uint32_t image_owns_palette = 1;  // palette was allocated for this record
inline constexpr uint32_t image_screen_page = 2;   // a screen page: cannot be freed by the program
inline constexpr uint32_t image_owns_pixels = 4;   // pixel buffer was allocated for this record

// State of the graphics statements. They are not built yet; image creation
// only gives these their starting values.
struct GraphicsState {
  int32_t viewport_x1, viewport_y1, viewport_x2, viewport_y2;
  int32_t viewport_offset_x, viewport_offset_y;
  uint8_t viewport_set;      // 1 after a graphics viewport was chosen; CLS then clears only it
  float cursor_x, cursor_y;  // graphics cursor in pixels
  uint8_t window_mode;       // world-coordinate window: 0 none
  float scale_x, scale_y, offset_x, offset_y;
  float window_x1, window_y1, window_x2, window_y2;
  double draw_angle, draw_scale;
};

// A zero-filled record is a free slot. Text images use width/height in
// cells, two bytes each (character, attribute); graphics images in pixels.
struct ImageRecord {
  void* lock_ref;  // memory-block lock of the memory-access statements; none here
  uint64_t lock_id;
  uint8_t in_use;
  uint8_t is_text;
  uint8_t is_console;  // PRINT to it goes to the process's standard output
  uint16_t width, height;
  uint8_t bytes_per_pixel;         // 2 for text (one cell), 1 palette graphics, 4 32-bit
  uint8_t bits_per_pixel;          // 16 for text; 1, 2, 4, 8 or 32 for graphics
  uint32_t color_mask;             // largest colour value a pixel can hold
  uint16_t screen_mode;            // 0 text, 1, 2, 7-13, 256 (8-bit image) or 32 (32-bit image)
  uint32_t foreground;             // text: 0-31, 16-31 blink
  uint32_t background;             // text: 0-7
  uint32_t draw_color;             // follows foreground whenever the colours are reset
  int32_t font;                    // 8, 9, 14, 15, 16, 17 built in; 32 and up loaded
  int16_t view_top, view_bottom;   // VIEW PRINT rows, 1-based, inclusive
  // The cursor fields are read by frame production while PRINT moves them.
  SharedField<int16_t> cursor_col, cursor_row;  // 1-based text cursor (graphics: character cells)
  SharedField<uint8_t> cursor_visible;
  SharedField<uint8_t> cursor_start, cursor_stop;  // cursor scan lines, 0-31
  uint8_t* pixels;                    // width * height * bytes_per_pixel bytes, row-major
  uint32_t flags;                     // image_owns_palette | image_screen_page | image_owns_pixels
  uint32_t* palette;                  // 256 entries 0xAARRGGBB, possibly shared; null for 32-bit
  int32_t transparent_color;          // -1 none
  uint8_t alpha_disabled;             // 32-bit images: write colours without blending
  // 0 normal; 1 the last print filled the last column and the cursor waits
  // there; 2 the same, with the visible cursor drawn at the next row start.
  SharedField<uint8_t> holding;
  uint8_t print_mode;  // graphics text: 1 glyph pixels, 2 background pixels, 3 both
  GraphicsState graphics;
};

// The blank text cell: a space in light grey on black.
inline constexpr uint16_t blank_cell = 0x0720;

// Attribute byte from page colours: background bits 4-6, blink (foreground
// bit 4) into bit 7, foreground colour bits 0-3.
inline constexpr uint8_t cell_attribute(uint32_t foreground, uint32_t background) {
  return static_cast<uint8_t>((background & 7) << 4 | (foreground & 16) << 3 | (foreground & 15));
}
