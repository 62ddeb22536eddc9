// Text pages: only the cells that changed since the last frame are drawn,
// on top of a copy of that frame.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/core/alerts.h"
#include "runtime/display/cursor_shape.h"
#include "runtime/display/fonts.h"
#include "runtime/display/frame_pass.h"
#include "runtime/display/frame_production.h"
#include "runtime/screen/image_record.h"
#include "runtime/screen/palettes.h"

namespace {

// The program thread writes cells and moves the cursor while a pass reads
// them, without a lock. Each byte is read once, with an atomic load, into
// the pass's own copy, and everything after compares and draws from that
// copy; so a pass sees one consistent picture of the page, and a cell the
// program is halfway through writing is put right by the next frame, since
// previous_cells records what was drawn.
void copy_page_cells(uint8_t* page, uint8_t* copy, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) copy[i] = std::atomic_ref<uint8_t>(page[i]).load(std::memory_order_relaxed);
}

template <typename T>
T load_field(const SharedField<T>& field) {
  return field;
}

bool any_blinking_cell(const uint8_t* cells, size_t bytes) {
  for (size_t at = 1; at < bytes; at += 2)
    if (cells[at] & 0x80) return true;
  return false;
}

struct Cursor {
  int32_t col, row;  // 0-based cell
  uint8_t visible, start, stop;
};

Cursor read_cursor(ImageRecord& page) {
  Cursor c{load_field(page.cursor_col) - 1, load_field(page.cursor_row) - 1, load_field(page.cursor_visible),
           load_field(page.cursor_start), load_field(page.cursor_stop)};
  // After the last column was filled, the cursor waits at the right edge
  // but is shown where the next character will go.
  if (load_field(page.holding) == 2 && c.row < page.height - 1) {
    c.col = 0;
    c.row += 1;
  }
  return c;
}

struct TextGrid {
  int32_t font;
  const FontMetrics* metrics;
  int32_t columns, rows;
  int32_t frame_width;
};

void draw_cell(uint32_t* frame, const TextGrid& g, int32_t col, int32_t row, uint8_t character, uint8_t attribute,
               const uint32_t* palette, bool char_phase, CursorLines cursor) {
  const FontMetrics& m = *g.metrics;
  uint32_t fore_index = attribute & 15;
  const uint32_t back_index = (attribute >> 4) & 7;
  // A blinking character is hidden in the second half of each blink period.
  if ((attribute & 0x80) && char_phase) fore_index = back_index;
  const uint32_t colours[2] = {palette[back_index], palette[fore_index]};
  const uint8_t* glyph = glyph_rows(g.font, character);
  uint32_t* top = frame + int64_t{row} * m.height * g.frame_width + int64_t{col} * m.width;
  for (int32_t y = 0; y < m.height; ++y) {
    uint32_t* out = top + int64_t{y} * g.frame_width;
    const uint8_t* bits = glyph + y * glyph_width;
    if (m.x_scale == 1) {
      for (int32_t x = 0; x < glyph_width; ++x) out[x] = colours[bits[x] != 0];
    } else {
      for (int32_t x = 0; x < glyph_width; ++x) out[2 * x] = out[2 * x + 1] = colours[bits[x] != 0];
    }
  }
  // The cursor takes the cell's own colour, blinking or not.
  const uint32_t cursor_colour = palette[attribute & 15];
  for (int32_t y = cursor.first; y < cursor.first + cursor.count; ++y) {
    uint32_t* out = top + int64_t{y} * g.frame_width;
    for (int32_t x = 0; x < m.width; ++x) out[x] = cursor_colour;
  }
}

// What this pass reads of the page, once, before it compares or draws.
struct TextPassView {
  Cursor cursor;
  bool phase;                 // blink phase of this pass
  bool char_phase_changed;    // blinking characters change look
  bool cursor_phase_changed;  // the cursor changes look
  bool cursor_moved;
  // Showing, hiding or reshaping the cursor counts as a change of its cell,
  // or the old look would stay until the next blink.
  bool cursor_restyled;
};

TextGrid text_grid_of(const ImageRecord& page) {
  // No fonts can be loaded in this runtime; any other number is drawn with
  // the 8x16 font, as the text statements count it.
  const int32_t font = is_builtin_font(page.font) ? page.font : 16;
  return TextGrid{font, &font_metrics[font], page.width, page.height, page.width * font_metrics[font].width};
}

// Whether the last frame still stands for previous_cells and the palette:
// a new page size or a new palette means everything is drawn again.
bool previous_frame_usable(FrameProductionState& st, size_t bytes, const uint32_t* page_palette) {
  bool usable = st.previous_valid;
  if (st.previous_cells.size() != bytes) {
    st.previous_cells.assign(bytes, 0);
    st.page_cells.assign(bytes, 0);
    st.previous_valid = false;
    usable = false;
  }
  const size_t palette_bytes = st.previous_palette.size() * sizeof(uint32_t);
  if (!usable || std::memcmp(st.previous_palette.data(), page_palette, palette_bytes) != 0) {
    std::memcpy(st.previous_palette.data(), page_palette, palette_bytes);
    usable = false;
  }
  return usable;
}

TextPassView read_pass_view(FrameProductionState& st, ImageRecord& page) {
  TextPassView v;
  v.cursor = read_cursor(page);
  v.phase = (st.blink_counter.load(std::memory_order_relaxed) & 8) != 0;
  v.char_phase_changed = v.phase != st.previous_char_phase;
  v.cursor_phase_changed = v.phase != st.previous_cursor_phase;
  v.cursor_moved = v.cursor.col != st.previous_cursor_col || v.cursor.row != st.previous_cursor_row;
  v.cursor_restyled = v.cursor.visible != st.previous_cursor_visible || v.cursor.start != st.previous_cursor_start ||
                      v.cursor.stop != st.previous_cursor_stop;
  return v;
}

// A new blink phase shows only where something blinks: a cell with the
// blink bit or a visible cursor. Without either the frame would come out
// identical, so the phase is taken over without costing a frame.
bool blink_phase_shows(FrameProductionState& st, const TextPassView& v, const uint8_t* cells, size_t bytes) {
  if (!v.char_phase_changed && !v.cursor_phase_changed) return false;
  const bool shows = v.cursor.visible == 1 || any_blinking_cell(cells, bytes);
  if (!shows) st.previous_char_phase = st.previous_cursor_phase = v.phase;
  return shows;
}

// The starting picture is the last frame. The slot usually still holds an
// earlier frame (or the last one itself, when reclaimed), so only the rows
// changed since then are copied over; a whole frame copy costs more than
// the rest of a one-cell pass many times over. False when the last frame
// cannot be found: then every cell must be drawn.
bool start_from_last_frame(FrameSlot& slot, int32_t frame_width, int32_t frame_height) {
  const int64_t frame_bytes = int64_t{frame_width} * frame_height * 4;
  const bool buffer_kept = slot.pixels && slot.capacity >= frame_bytes;
  size_slot(slot, frame_width, frame_height);
  int32_t top = 0, bottom = frame_height;
  if (!buffer_kept || !rows_changed_since(slot.content_order, frame_width, frame_height, top, bottom)) {
    top = 0;
    bottom = frame_height;
  }
  if (top >= bottom) return true;
  const FrameSlot* last = last_frame_slot(frame_width, frame_height);
  if (last == nullptr) {
    show_alert("Text Screen Update: Failed to locate previous frame's data for comparison");
    return false;
  }
  const size_t row_pixels = size_t(frame_width);
  std::memcpy(slot.pixels.get() + top * row_pixels, last->pixels.get() + top * row_pixels,
              (bottom - top) * row_pixels * 4);
  return true;
}

// Draws every cell that differs from what was drawn (all of them when
// `everything`), notes it as drawn, and returns the pixel rows it touched.
void draw_changed_cells(FrameProductionState& st, const TextGrid& grid, const TextPassView& v, bool everything,
                        uint32_t* frame, PassSlot& pass) {
  const uint8_t* const cells = st.page_cells.data();
  uint8_t* const drawn = st.previous_cells.data();
  const Cursor& cursor = v.cursor;
  const CursorLines lines =
      cursor.visible == 1 && v.phase ? cursor_lines(cursor.start, cursor.stop, grid.metrics->height) : CursorLines{};
  const bool cursor_cell_redrawn = v.cursor_phase_changed || v.cursor_moved || v.cursor_restyled;
  int32_t first_row = grid.rows, last_row = -1;  // cell rows redrawn
  for (int32_t row = 0; row < grid.rows; ++row) {
    for (int32_t col = 0; col < grid.columns; ++col) {
      const size_t at = (size_t(row) * grid.columns + col) * 2;
      const uint8_t character = cells[at], attribute = cells[at + 1];
      const bool is_cursor = col == cursor.col && row == cursor.row;
      const bool redraw = everything || character != drawn[at] || attribute != drawn[at + 1] ||
                          ((attribute & 0x80) && v.char_phase_changed) || (is_cursor && cursor_cell_redrawn) ||
                          (v.cursor_moved && col == st.previous_cursor_col && row == st.previous_cursor_row);
      if (!redraw) continue;
      first_row = std::min(first_row, row);
      last_row = row;
      drawn[at] = character;
      drawn[at + 1] = attribute;
      draw_cell(frame, grid, col, row, character, attribute, st.previous_palette.data(), v.phase,
                is_cursor ? lines : CursorLines{});
    }
  }
  pass.changed_top = last_row >= 0 ? first_row * grid.metrics->height : 0;
  pass.changed_bottom = last_row >= 0 ? (last_row + 1) * grid.metrics->height : 0;
}

void remember_pass(FrameProductionState& st, const TextPassView& v) {
  st.previous_char_phase = st.previous_cursor_phase = v.phase;
  st.previous_cursor_col = v.cursor.col;
  st.previous_cursor_row = v.cursor.row;
  st.previous_cursor_visible = v.cursor.visible;
  st.previous_cursor_start = v.cursor.start;
  st.previous_cursor_stop = v.cursor.stop;
  st.previous_valid = true;
  st.graphics_valid = false;
}

}  // namespace

bool produce_text_frame(ImageRecord& page, PassSlot& pass) {
  FrameProductionState& st = frame_production;
  const TextGrid grid = text_grid_of(page);
  const int32_t frame_height = grid.rows * grid.metrics->height;
  publish_frame_size(grid.frame_width, frame_height);

  const size_t bytes = size_t(grid.columns) * grid.rows * 2;
  const uint32_t* page_palette = page.palette ? page.palette : palette_256.data();
  const bool hidden = st.software_layer_hidden.load(std::memory_order_relaxed);
  if (hidden && st.previous_valid && st.previous_cells.size() == bytes) return false;
  bool usable = previous_frame_usable(st, bytes, page_palette);

  copy_page_cells(page.pixels, st.page_cells.data(), bytes);
  const TextPassView view = read_pass_view(st, page);
  const bool phase_shows = blink_phase_shows(st, view, st.page_cells.data(), bytes);
  const bool changed = !usable || std::memcmp(st.page_cells.data(), st.previous_cells.data(), bytes) != 0 ||
                       phase_shows || view.cursor_moved || view.cursor_restyled;
  if (!changed) return false;

  FrameSlot& slot = pass.slot;
  if (usable)
    usable = start_from_last_frame(slot, grid.frame_width, frame_height);
  else
    size_slot(slot, grid.frame_width, frame_height);
  // The slot's pixels are being changed: until the pass is recorded as
  // drawn, they show no known frame.
  slot.content_order = 0;
  draw_changed_cells(st, grid, view, !usable, slot.pixels.get(), pass);
  remember_pass(st, view);
  return true;
}
