// CLS, COLOR, LOCATE, POS, CSRLIN, VIEW PRINT and WIDTH for the screen:
// the statements that set up the write page around PRINT.
#include <algorithm>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/low_memory.h"
#include "runtime/core/shared_flags.h"
#include "runtime/screen/font_cells.h"
#include "runtime/screen/palettes.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/screen/text_cells.h"

namespace {

// Larger text grids would make pages (and frames) of many megabytes.
constexpr int32_t max_text_grid_side = 255;

// --- CLS ------------------------------------------------------------------

constexpr int32_t cls_default = -1;  // kind omitted

void blank_text_rows(ImageRecord& r, int32_t first, int32_t last, uint8_t attribute) {
  uint8_t* cells = r.pixels + static_cast<size_t>(first - 1) * r.width * 2;
  fill_cells(cells, static_cast<size_t>(last - first + 1) * r.width, ' ', attribute);
}

void clear_text(ImageRecord& r, int32_t kind, uint32_t fill) {
  uint8_t attribute = cell_attribute(r.foreground, fill);
  if (kind == 0) blank_text_rows(r, 1, r.height, attribute);
  if (kind == 2 || kind == cls_default) blank_text_rows(r, r.view_top, r.view_bottom, attribute);
  if (kind == cls_default) blank_text_rows(r, r.height, r.height, attribute);
  // The function-key line is never on in this runtime: nothing to redraw.
}

struct PixelBox {
  int32_t x1, y1, x2, y2;  // inclusive
};

void fill_box(ImageRecord& r, PixelBox b, uint32_t fill) {
  b.x1 = std::max(b.x1, 0);
  b.y1 = std::max(b.y1, 0);
  b.x2 = std::min<int32_t>(b.x2, r.width - 1);
  b.y2 = std::min<int32_t>(b.y2, r.height - 1);
  int32_t count = b.x2 - b.x1 + 1;
  if (count <= 0) return;
  for (int32_t y = b.y1; y <= b.y2; ++y) {
    uint8_t* p = r.pixels + (static_cast<size_t>(y) * r.width + b.x1) * r.bytes_per_pixel;
    if (r.bytes_per_pixel == 1)
      std::memset(p, static_cast<uint8_t>(fill), count);
    else
      for (int32_t x = 0; x < count; ++x) std::memcpy(p + x * 4, &fill, 4);
  }
}

void clear_graphics(ImageRecord& r, int32_t kind, uint32_t fill) {
  GraphicsState& g = r.graphics;
  PixelBox whole{0, 0, r.width - 1, r.height - 1};
  if (kind == 2) {
    int32_t cell_height = font_cell(r.font).height;
    fill_box(r, {0, (r.view_top - 1) * cell_height, r.width - 1, r.view_bottom * cell_height - 1}, fill);
    return;
  }
  bool viewport_only = kind != 0 && g.viewport_set;
  PixelBox box = viewport_only ? PixelBox{g.viewport_x1, g.viewport_y1, g.viewport_x2, g.viewport_y2} : whole;
  fill_box(r, box, fill);
  g.cursor_x = (g.viewport_x1 + g.viewport_x2 + 1) / 2.0f;
  g.cursor_y = (g.viewport_y1 + g.viewport_y2 + 1) / 2.0f;
}

// --- COLOR ----------------------------------------------------------------

// What COLOR accepts and does in one screen mode. Limits are inclusive and
// compared as unsigned, so negative values are out of range.
struct ColorRule {
  int32_t mode;
  uint32_t foreground_max, background_max;
  bool border_allowed;  // text mode ignores a border; the rest refuse it
  void (*apply)(ImageRecord& r, uint32_t fg, uint32_t bg, int32_t passed);
};

void color_text(ImageRecord& r, uint32_t fg, uint32_t bg, int32_t passed) {
  if (arg_passed(passed, 0)) r.foreground = fg;
  if (arg_passed(passed, 1)) r.background = bg & 7;
}

void color_cga(ImageRecord& r, uint32_t fg, uint32_t bg, int32_t passed) {
  if (arg_passed(passed, 0)) r.palette[0] = palette_256[fg];
  if (!arg_passed(passed, 1)) return;
  const int odd[3] = {3, 5, 7}, even[3] = {2, 4, 6};
  const int* entries = (bg & 1) ? odd : even;
  for (int i = 0; i < 3; ++i) r.palette[1 + i] = palette_256[entries[i]];
}

void color_palette_256_background(ImageRecord& r, uint32_t fg, uint32_t bg, int32_t passed) {
  if (arg_passed(passed, 0)) r.foreground = fg;
  if (arg_passed(passed, 1)) r.palette[0] = palette_256[bg];
}

void color_palette_64_background(ImageRecord& r, uint32_t fg, uint32_t bg, int32_t passed) {
  if (arg_passed(passed, 0)) r.foreground = fg;
  if (arg_passed(passed, 1)) r.palette[0] = palette_64[bg];
}

// Mode 10 keeps the background as an index into the blink table.
void color_blink_background(ImageRecord& r, uint32_t fg, uint32_t bg, int32_t passed) {
  if (arg_passed(passed, 0)) r.foreground = fg;
  if (arg_passed(passed, 1)) r.palette[4] = bg;
}

void color_store(ImageRecord& r, uint32_t fg, uint32_t bg, int32_t passed) {
  if (arg_passed(passed, 0)) r.foreground = fg;
  if (arg_passed(passed, 1)) r.background = bg;
}

constexpr uint32_t any_value = 0xFFFFFFFFu;

constexpr ColorRule color_rules[] = {
    {0, 31, 15, true, color_text},
    {1, 15, any_value, false, color_cga},
    {2, 1, 15, false, color_palette_256_background},
    {7, 15, 15, false, color_palette_256_background},
    {8, 15, 15, false, color_palette_256_background},
    {9, 15, 63, false, color_palette_64_background},
    {10, 3, 8, false, color_blink_background},
    {11, 1, 1, false, color_store},
    {12, 15, 15, false, color_store},
    {13, 255, 255, false, color_store},
    {256, 255, 255, false, color_store},
    {32, any_value, any_value, false, color_store},
};

const ColorRule* find_color_rule(int32_t mode) {
  for (const ColorRule& rule : color_rules)
    if (rule.mode == mode) return &rule;
  return nullptr;
}

// --- LOCATE ---------------------------------------------------------------

bool in_range(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The start-up screen grows to 80x50 the first time a program places the
// cursor below its 25th row; what was on the 25 rows stays there.
void switch_to_80x50() {
  alignas(2) uint8_t saved[80 * 25 * 2];
  move_cells(saved, low_memory_at(mem::text_pages), 80 * 25);
  uint32_t foreground = write_image().foreground, background = write_image().background;
  rt_width_screen(80, 50, 3);
  move_cells(low_memory_at(mem::text_pages), saved, 80 * 25);
  write_image().foreground = foreground;
  write_image().background = background;
}

// Rows below the view rows are out of reach, except the grid's last row.
bool row_reachable(const ImageRecord& r, int32_t row) {
  return row >= r.view_top && (row <= r.view_bottom || row == text_rows(r));
}

// A row below the view rows is allowed only on the last row of the grid,
// or once as the trigger of the 80x50 switch.
bool row_acceptable(int32_t row, int32_t col, int32_t passed) {
  const ImageRecord& r = write_image();
  if (row_reachable(r, row)) return true;
  if (row < r.view_top || !screen.auto_rows_50) return false;
  screen.auto_rows_50 = false;
  if (row > 50 || (arg_passed(passed, 1) && !in_range(col, 1, text_columns(r)))) return false;
  switch_to_80x50();
  return !error_pending() && row_reachable(write_image(), row);
}

bool cursor_shape_acceptable(int32_t show, int32_t start, int32_t stop, int32_t passed) {
  return (!arg_passed(passed, 2) || in_range(show, 0, 1)) &&
         (!arg_passed(passed, 3) || in_range(start, 0, 31)) &&
         (!arg_passed(passed, 4) || in_range(stop, 0, 31));
}

// The text cursor is one for the whole screen, so its look is set on
// every screen page.
template <typename Change>
void change_cursor_look(ImageRecord& r, Change change) {
  if (!(r.flags & image_screen_page)) {
    change(r);
    return;
  }
  for (int32_t index : screen.pages)
    if (index) change(image_at(index));
}

// --- WIDTH ----------------------------------------------------------------

int32_t font_for_grid(int32_t columns, int32_t rows) {
  int32_t font = rows < 43 ? 16 : rows < 50 ? 14 : 8;
  return columns <= 40 ? font + 1 : font;
}

}  // namespace

void rt_cls(int32_t kind, int32_t fill, int32_t passed) {
  if (error_pending()) return;
  ImageRecord& r = write_image();
  uint32_t fill_colour = arg_passed(passed, 1) ? static_cast<uint32_t>(fill) : r.background;
  bool fill_bad = arg_passed(passed, 1) && r.screen_mode != 32 && fill_colour > r.color_mask;
  bool kind_bad = arg_passed(passed, 0) && !in_range(kind, 0, 2);
  if (fill_bad || kind_bad) {
    rt_error(err_illegal_call);
    return;
  }
  int32_t how = arg_passed(passed, 0) ? kind : cls_default;
  if (screen.clear_observer) screen.clear_observer();
  r.cursor_row = r.view_top;
  r.cursor_col = 1;
  // A cursor held at the right edge would send the next print to row 2.
  r.holding = 0;
  r.graphics.draw_angle = 0;
  r.graphics.draw_scale = 1.0;
  if (r.is_text)
    clear_text(r, how, fill_colour);
  else
    clear_graphics(r, how, fill_colour);
}

void set_page_clear_observer(void (*observer)()) { screen.clear_observer = observer; }

void rt_color(int32_t foreground, int32_t background, int32_t /*border*/, int32_t passed) {
  if (error_pending() || (passed & 7) == 0) return;
  ImageRecord& r = write_image();
  const ColorRule* rule = find_color_rule(r.screen_mode);
  if (!rule) return;
  uint32_t fg = static_cast<uint32_t>(foreground), bg = static_cast<uint32_t>(background);
  bool bad = (arg_passed(passed, 0) && fg > rule->foreground_max) ||
             (arg_passed(passed, 1) && bg > rule->background_max) ||
             (arg_passed(passed, 2) && !rule->border_allowed);
  if (bad) {
    rt_error(err_illegal_call);
    return;
  }
  rule->apply(r, fg, bg, passed);
}

void rt_locate(int32_t row, int32_t col, int32_t show, int32_t start, int32_t stop, int32_t passed) {
  if (error_pending()) return;
  // The cursor shape is checked first so that a bad shape cannot leave the
  // screen switched to 80x50 behind an error.
  bool ok = cursor_shape_acceptable(show, start, stop, passed) &&
            (!arg_passed(passed, 0) || row_acceptable(row, col, passed));
  if (error_pending()) return;
  ImageRecord& r = write_image();
  if (!ok || (arg_passed(passed, 1) && !in_range(col, 1, text_columns(r)))) {
    rt_error(err_illegal_call);
    return;
  }
  if (arg_passed(passed, 0)) r.cursor_row = static_cast<int16_t>(row);
  if (arg_passed(passed, 1)) r.cursor_col = static_cast<int16_t>(col);
  if (arg_passed(passed, 0) || arg_passed(passed, 1))
    r.holding = 0;
  else if (r.holding)
    r.holding = 2;
  if (arg_passed(passed, 2))
    change_cursor_look(r, [&](ImageRecord& page) { page.cursor_visible = show != 0; });
  if (arg_passed(passed, 3) || arg_passed(passed, 4)) {
    uint8_t s = arg_passed(passed, 3) ? static_cast<uint8_t>(start) : uint8_t{r.cursor_start};
    uint8_t e = arg_passed(passed, 4) ? static_cast<uint8_t>(stop) : uint8_t{r.cursor_stop};
    change_cursor_look(r, [&](ImageRecord& page) {
      page.cursor_start = s;
      page.cursor_stop = e;
    });
  }
}

int32_t rt_pos(int32_t /*dummy*/) {
  const ImageRecord& r = write_image();
  return r.holding ? 1 : int32_t{r.cursor_col};
}

int32_t rt_csrlin() {
  const ImageRecord& r = write_image();
  if (!r.holding) return r.cursor_row;
  return r.cursor_row < r.view_bottom ? r.cursor_row + 1 : r.view_bottom;
}

void rt_view_print(int32_t top, int32_t bottom, int32_t passed) {
  if (error_pending()) return;
  ImageRecord& r = write_image();
  int32_t rows = text_rows(r);
  if (arg_passed(passed, 0)) {
    if (!in_range(top, 1, rows) || !in_range(bottom, top, rows)) {
      rt_error(err_illegal_call);
      return;
    }
  } else {
    top = 1;
    bottom = rows;
  }
  r.view_top = static_cast<int16_t>(top);
  r.view_bottom = static_cast<int16_t>(bottom);
  r.cursor_row = static_cast<int16_t>(top);
  r.cursor_col = 1;
  r.holding = 0;
}

void rt_width_screen(int32_t columns, int32_t rows, int32_t passed) {
  if (error_pending()) return;
  screen.auto_rows_50 = false;
  const ImageRecord& r = write_image();
  // Graphics and image forms of WIDTH belong to the graphics support.
  if (!r.is_text) return;
  bool bad = (passed & 3) == 0 || (arg_passed(passed, 0) && !in_range(columns, 1, max_text_grid_side)) ||
             (arg_passed(passed, 1) && !in_range(rows, 1, max_text_grid_side));
  if (bad) {
    rt_error(err_illegal_call);
    return;
  }
  if (!arg_passed(passed, 0)) columns = r.width;
  if (!arg_passed(passed, 1)) rows = r.height;
  int32_t font = font_for_grid(columns, rows);
  if (columns == r.width && rows == r.height && font == r.font) return;
  screen.pending_width = {columns, rows, font};
  rt_screen(0, 0, 0, 0, 0, 1);
}
