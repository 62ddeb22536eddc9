/*
 * Works out what a terminal pass has to write, without calling the terminal. A packed page goes
 * through TerminalFrame::changes, which compares it with its remembered copy and returns the cells
 * to draw; cursor_view turns the page's 1-based cursor into a cell for cursor_changed. Call
 * changes first in a pass, because a full repaint there makes the next cursor_changed report the
 * cursor again. Colour mapping, box layout and box answers are plain functions that keep no state.
 */
#include "frontends/terminal/terminal_view.h"

#include <algorithm>

#include "runtime/core/message_box.h"
#include "runtime/display/cursor_shape.h"

namespace {

// PC colour bits are blue 1, green 2, red 4; ANSI ones red 1, green 2, blue 4.
constexpr int16_t pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

TerminalColour foreground_colour(uint8_t text_colour, int terminal_colours) {
  const uint8_t c = text_colour & 15;
  // Bright colours keep their hue and move up by 8: text colour 12 gives pc_to_ansi[4] + 8 = 9,
  // where the eight-colour path below gives 1 with bold.
  if (terminal_colours >= 16) return {static_cast<int16_t>(c < 8 ? pc_to_ansi[c] : pc_to_ansi[c - 8] + 8), false};
  if (c < 8) return {pc_to_ansi[c], false};
  // A bright colour lies as near to its dark hue as to light grey (or, for
  // dark grey, to black); the hue keeps the picture's meaning, and dark grey
  // on black must stay readable.
  if (c == 8) return {pc_to_ansi[7], false};
  return {pc_to_ansi[c - 8], true};
}

int16_t background_colour(uint8_t text_colour) { return pc_to_ansi[text_colour & 7]; }

CursorView cursor_view(int32_t cursor_col, int32_t cursor_row, uint8_t visible, uint8_t holding,
                       uint8_t start, uint8_t stop, int32_t height) {
  CursorView v;
  v.col = cursor_col - 1;
  v.row = cursor_row - 1;
  // The 1-based cursor_row, read as 0-based, is already the row below: column 80 of row 5 becomes
  // column 0 of row index 5. On the bottom row there is nowhere to go, so the cursor stays in the
  // last column.
  if (holding == 2 && v.row < height - 1) {
    v.col = 0;
    v.row = cursor_row;
  }
  const CursorLines lines = cursor_lines(start, stop, 16);
  v.visible = visible == 1 && lines.count > 0;
  v.tall = lines.count >= 8;
  // Hidden cursors share one position, so moving a cursor nobody sees does not count as a change.
  if (!v.visible) v.row = v.col = -1;
  return v;
}

std::vector<CellUpdate> TerminalFrame::changes(const std::vector<uint16_t>& cells, int32_t width, int32_t height,
                                               bool blink_phase) {
  std::vector<CellUpdate> out;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // A page with too few cells leaves the remembered state untouched, so the next complete one is
  // still compared with what was really written.
  if (cells.size() < count) return out;
  const bool full = !valid_ || width != width_ || height != height_ || written_.size() != count;
  const bool phase_changed = blink_phase != phase_;
  if (full) written_.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t cell = cells[i];
    const uint8_t attribute = static_cast<uint8_t>(cell >> 8);
    const bool blinks = (attribute & 0x80) != 0;
    // A blinking cell is due again when the phase flips even though its value is the same, since
    // only `hidden` differs.
    if (!full && cell == written_[i] && !(blinks && phase_changed)) continue;
    written_[i] = cell;
    out.push_back({static_cast<int32_t>(i / static_cast<size_t>(width)),
                   static_cast<int32_t>(i % static_cast<size_t>(width)), static_cast<uint8_t>(cell & 0xFF),
                   attribute, blinks && blink_phase});
  }
  valid_ = true;
  width_ = width;
  height_ = height;
  phase_ = blink_phase;
  // Repainting everything disturbs the cursor, so it must be reported again even if it has not
  // moved.
  if (full) cursor_known_ = false;
  return out;
}

bool TerminalFrame::cursor_changed(const CursorView& cursor) {
  if (cursor_known_ && cursor == cursor_) return false;
  cursor_ = cursor;
  cursor_known_ = true;
  return true;
}

namespace {

// Splits at line ends, then wraps each line at spaces (or hard, for a word
// longer than the box).
std::vector<std::string> wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (line.size() > width) {
      // The search includes index `width`, so a word that exactly fills the line stays whole:
      // "hello world" at width 5 gives "hello" and "world". A space at index 0 would cut nothing
      // and loop forever, hence the hard cut, which in turn needs a width above zero.
      size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
      lines.push_back(line.substr(0, cut));
      line.erase(0, cut);
      if (!line.empty() && line.front() == ' ') line.erase(0, 1);
    }
    // Empty lines are kept, so empty text still yields one line.
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

BoxLayout layout_message_box(const std::string& text, const std::string& caption, unsigned style,
                             int32_t max_width) {
  BoxLayout box;
  const int32_t outer_limit = std::max<int32_t>(max_width, 20);
  const size_t inner_limit = static_cast<size_t>(outer_limit - 4);  // frame and one space each side
  box.caption = caption.size() > inner_limit ? caption.substr(0, inner_limit) : caption;
  box.lines = wrap(text, inner_limit);
  box.buttons = (style & box_yes_no) ? "[Y]es   [N]o" : "[ OK ]";
  // The longer answer line has 12 characters and inner_limit is at least 16, so the answers never
  // push the box past its limit.
  size_t inner = std::max(box.caption.size(), box.buttons.size());
  for (const std::string& l : box.lines) inner = std::max(inner, l.size());
  box.width = static_cast<int32_t>(inner) + 4;
  // Frame, text, an empty line, the answers, frame.
  box.height = static_cast<int32_t>(box.lines.size()) + 4;
  return box;
}

int message_box_answer(uint32_t key, unsigned style) {
  const bool yes_no = (style & box_yes_no) != 0;
  if (yes_no) {
    if (key == 'y' || key == 'Y' || key == 13 || key == 10) return button_yes;
    // Ctrl+C means stop, as it does everywhere else in the terminal.
    if (key == 'n' || key == 'N' || key == 27 || key == 3) return button_no;
    return 0;
  }
  // With a single answer, Esc and Ctrl+C give OK too.
  if (key == 13 || key == 10 || key == 27 || key == ' ' || key == 'o' || key == 'O' || key == 3) return button_ok;
  return 0;
}

std::string too_small_notice(int32_t columns, int32_t rows, int32_t need_columns, int32_t need_rows) {
  return "This terminal is " + std::to_string(columns) + "x" + std::to_string(rows) + "; the game needs at least " +
         std::to_string(need_columns) + "x" + std::to_string(need_rows) +
         ". Make the terminal larger to go on; the game waits until then. Ctrl+C ends it.";
}
