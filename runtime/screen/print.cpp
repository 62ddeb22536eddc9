// PRINT to the write page: characters, control codes, the right edge and
// scrolling inside the VIEW PRINT rows.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "runtime/core/shared_flags.h"
#include "runtime/platform/clock.h"
#include "runtime/screen/font_cells.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/screen/text_cells.h"

namespace {

constexpr int bell_pause_ms = 250;
constexpr int tab_stop = 8;
constexpr int zone_width = 14;

// What the rules for one character need to know about the print around it.
struct CharContext {
  bool newline;  // the print ends with a line end
  bool last;     // this is the text's last character
  bool wrapped;  // this character broke the line at the right edge
};

uint8_t* cell_at(ImageRecord& r, int32_t row, int32_t col) {
  return r.pixels + (static_cast<size_t>(row - 1) * r.width + (col - 1)) * 2;
}

void scroll_text_view(ImageRecord& r) {
  size_t row_bytes = static_cast<size_t>(r.width) * 2;
  uint8_t* top = cell_at(r, r.view_top, 1);
  move_cells(top, top + row_bytes, (r.view_bottom - r.view_top) * static_cast<size_t>(r.width));
  fill_cells(cell_at(r, r.view_bottom, 1), r.width, ' ', cell_attribute(r.foreground, r.background));
}

void fill_pixels(uint8_t* p, size_t count, const ImageRecord& r) {
  if (r.bytes_per_pixel == 1) {
    std::memset(p, static_cast<uint8_t>(r.background), count);
    return;
  }
  for (size_t i = 0; i < count; ++i) std::memcpy(p + i * 4, &r.background, 4);
}

// Graphics pages scroll whole character rows of pixels; an image shorter
// than the view rows scrolls only the pixel rows it has.
void scroll_graphics_view(ImageRecord& r) {
  int32_t cell_height = font_cell(r.font).height;
  int32_t band_top = (r.view_top - 1) * cell_height;
  int32_t band_bottom = std::min<int32_t>(r.view_bottom * cell_height, r.height);
  if (band_bottom <= band_top) return;
  size_t line = static_cast<size_t>(r.width) * r.bytes_per_pixel;
  int32_t moved = std::max(0, band_bottom - band_top - cell_height);
  uint8_t* top = r.pixels + band_top * line;
  std::memmove(top, top + cell_height * line, moved * line);
  fill_pixels(top + moved * line, (band_bottom - band_top - moved) * static_cast<size_t>(r.width), r);
}

// The cursor fields are 16-bit, and a text image may be 32,767 cells wide
// or high: a step is compared with the edge before it is taken, so the
// cursor never passes 32,767 and wraps round to a negative place.
void new_line_on(ImageRecord& r) {
  r.cursor_col = 1;
  if (r.cursor_row < r.view_bottom) {
    ++r.cursor_row;
    return;
  }
  if (r.is_text)
    scroll_text_view(r);
  else
    scroll_graphics_view(r);
  r.cursor_row = r.view_bottom;
}

// Glyph drawing on graphics pages belongs to the graphics support, which
// this runtime does not have; there the cursor moves and nothing is drawn.
void put_char_on(ImageRecord& r, uint8_t code) {
  if (!r.is_text) return;
  if (r.cursor_row < 1 || r.cursor_row > r.height || r.cursor_col < 1 || r.cursor_col > r.width) return;
  uint8_t* cell = cell_at(r, r.cursor_row, r.cursor_col);
  store_cell(cell, make_cell(code, cell_attribute(r.foreground, r.background)));
}

// An ordinary character: drawn, then the cursor moves on. At the right
// edge the last character of a print without line end holds the cursor on
// the last column; any other breaks the line.
void print_glyph(ImageRecord& r, uint8_t code, CharContext& c) {
  put_char_on(r, code);
  int32_t columns = text_columns(r);
  if (r.cursor_col < columns) {
    ++r.cursor_col;
    return;
  }
  if (!c.newline && c.last) {
    r.cursor_col = static_cast<int16_t>(columns);
    r.holding = 1;
    return;
  }
  new_line_on(r);
  c.wrapped = true;
}

// --- Control codes --------------------------------------------------------

void control_bell(ImageRecord&, CharContext&) { sleep_ms(bell_pause_ms); }

// Spaces up to the next tab stop. The tab ends at the right edge, so on a
// width that is not a multiple of 8 it cannot keep printing spaces into a
// held cursor for ever.
void control_tab(ImageRecord& r, CharContext& c) {
  for (;;) {
    int32_t before = r.cursor_col;
    print_glyph(r, ' ', c);
    if (before % tab_stop == 0 || c.wrapped || r.holding) return;
  }
}

void control_new_line(ImageRecord& r, CharContext&) { new_line_on(r); }

void control_home(ImageRecord& r, CharContext&) {
  r.cursor_col = 1;
  r.cursor_row = r.view_top;
}

void control_clear(ImageRecord&, CharContext&) { rt_cls(0, 0, 0); }

void control_right(ImageRecord& r, CharContext&) {
  int32_t columns = text_columns(r);
  if (r.cursor_row >= r.view_bottom && r.cursor_col >= columns) return;
  if (r.cursor_col < columns) {
    ++r.cursor_col;
    return;
  }
  r.cursor_col = 1;
  ++r.cursor_row;
}

void control_left(ImageRecord& r, CharContext&) {
  bool at_start = r.cursor_row <= r.view_top || r.cursor_row > r.view_bottom;
  if (r.cursor_col == 1 && at_start) return;
  if (--r.cursor_col < 1) {
    r.cursor_col = static_cast<int16_t>(text_columns(r));
    --r.cursor_row;
  }
}

void control_up(ImageRecord& r, CharContext&) {
  if (r.view_top < r.cursor_row && r.cursor_row <= r.view_bottom) --r.cursor_row;
}

void control_down(ImageRecord& r, CharContext&) {
  if (r.view_top <= r.cursor_row && r.cursor_row < r.view_bottom) ++r.cursor_row;
}

using ControlAction = void (*)(ImageRecord&, CharContext&);

// Codes below 32 that act instead of printing; the rest print as glyphs.
constexpr std::array<ControlAction, 32> make_control_actions() {
  std::array<ControlAction, 32> a{};
  a[7] = control_bell;
  a[9] = control_tab;
  a[10] = control_new_line;
  a[11] = control_home;
  a[12] = control_clear;
  a[13] = control_new_line;
  a[28] = control_right;
  a[29] = control_left;
  a[30] = control_up;
  a[31] = control_down;
  return a;
}

constexpr std::array<ControlAction, 32> control_actions = make_control_actions();

bool controls_act() { return !screen.controls_as_glyphs && !screen.key_line_drawing; }

void print_code(ImageRecord& r, uint8_t code, CharContext& c) {
  if (code < 32 && control_actions[code] && controls_act()) {
    control_actions[code](r, c);
    return;
  }
  print_glyph(r, code, c);
}

void print_to_console(const uint8_t* text, size_t length, bool newline) {
  std::fwrite(text, 1, length, stdout);
  if (!newline) return;
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void print_bytes(const uint8_t* text, size_t length, bool newline) {
  ImageRecord& r = write_image();
  if (r.is_console) {
    print_to_console(text, length, newline);
    return;
  }
  if (r.holding && (length > 0 || newline)) {
    r.holding = 0;
    if (length > 0) new_line_on(r);
  }
  CharContext c{newline, false, false};
  for (size_t i = 0; i < length; ++i) {
    c.last = i + 1 == length;
    c.wrapped = false;
    print_code(r, text[i], c);
  }
  if (newline && !c.wrapped) new_line_on(r);
}

size_t text_length(const StringDescriptor* text) {
  return text && text->length > 0 ? static_cast<size_t>(text->length) : 0;
}

}  // namespace

void new_line() { new_line_on(write_image()); }

void put_char(uint32_t code) { put_char_on(write_image(), static_cast<uint8_t>(code)); }

void rt_print(StringDescriptor* text, int32_t newline) {
  if (error_pending()) return;
  print_bytes(text ? text->data : nullptr, text_length(text), newline != 0);
}

void rt_print_prewrap(StringDescriptor* text) {
  if (error_pending()) return;
  ImageRecord& r = write_image();
  if (r.holding || r.cursor_col == 1) return;
  int64_t last_column = r.cursor_col + static_cast<int64_t>(text_length(text)) - 1;
  if (text_columns(r) < last_column) new_line_on(r);
}

void rt_print_comma() {
  if (error_pending()) return;
  ImageRecord& r = write_image();
  if (r.holding) {
    new_line_on(r);
    r.holding = 0;
    return;
  }
  static const uint8_t space = ' ';
  int32_t columns = text_columns(r);
  print_bytes(&space, 1, false);
  auto between_zones = [&] {
    return (r.cursor_col - 1) % zone_width != 0 || r.cursor_col > columns - (zone_width - 1);
  };
  while (r.cursor_col != 1 && between_zones() && r.cursor_col < columns) print_bytes(&space, 1, false);
}
