#pragma once
// The terminal's view of the display page, kept free of the terminal
// library so that it can be tested on its own: which cells must be written
// again, where the cursor goes, which terminal colour stands for a text
// colour, and how a message box is laid out.
#include <cstdint>
#include <string>
#include <vector>

// --- Colours ----------------------------------------------------------------

// A text colour (0-15, PC order: blue is 1, red 4) as a terminal colour
// (ANSI order: red is 1, blue 4). With 16 colours the bright ones are 8-15;
// with 8 the nearest of the eight, and `bold` asks for the bright variant
// where the terminal draws bold text brighter.
struct TerminalColour {
  int16_t colour;
  bool bold;
  friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};
TerminalColour foreground_colour(uint8_t text_colour, int terminal_colours);
// Backgrounds use the eight dark colours only (the attribute has 3 bits).
int16_t background_colour(uint8_t text_colour);

// --- Cells and cursor ---------------------------------------------------------

struct CellUpdate {
  int32_t row, col;  // 0-based
  uint8_t character;
  uint8_t attribute;
  bool hidden;  // a blinking character in its dark phase: drawn in the background colour
  friend bool operator==(const CellUpdate&, const CellUpdate&) = default;
};

struct CursorView {
  bool visible = false;
  int32_t row = -1, col = -1;  // 0-based
  bool tall = false;           // covers at least half the cell
  friend bool operator==(const CursorView&, const CursorView&) = default;
};

// The cursor cell as frame production places it: one row down at the
// start when the last column was filled and the cursor waits there.
CursorView cursor_view(int32_t cursor_col, int32_t cursor_row, uint8_t visible, uint8_t holding,
                       uint8_t start, uint8_t stop, int32_t height);

// What was last written to the terminal, so that each pass writes only
// what differs.
class TerminalFrame {
 public:
  // The next pass writes every cell (after a resize, a box, a redraw).
  void invalidate() { valid_ = false; }
  bool valid() const { return valid_; }

  // The cells of a width x height page (two bytes each: character, then
  // attribute) that differ from what was written, or that blink and the
  // phase changed. Remembers the page as written.
  std::vector<CellUpdate> changes(const std::vector<uint16_t>& cells, int32_t width, int32_t height,
                                  bool blink_phase);

  // True when the cursor must be moved, shown or hidden; remembers it.
  bool cursor_changed(const CursorView& cursor);

 private:
  bool valid_ = false;
  std::vector<uint16_t> written_;
  int32_t width_ = 0, height_ = 0;
  bool phase_ = false;
  CursorView cursor_;
  bool cursor_known_ = false;
};

// --- Message boxes --------------------------------------------------------------

struct BoxLayout {
  std::string caption;
  std::vector<std::string> lines;  // the text, wrapped to the box
  std::string buttons;             // the answer line
  int32_t width = 0;               // outer size, frame included
  int32_t height = 0;
};

// Lays out a box that fits `max_width` columns (at least 20).
BoxLayout layout_message_box(const std::string& text, const std::string& caption, unsigned style,
                             int32_t max_width);

// The answer a key gives in a box of `style` (a key as a Unicode character,
// 13 Enter, 27 Esc, 3 Ctrl+C), or 0 when the key does not answer it.
int message_box_answer(uint32_t key, unsigned style);

// --- Small terminals ----------------------------------------------------------

// The notice shown while the terminal is smaller than the page.
std::string too_small_notice(int32_t columns, int32_t rows, int32_t need_columns, int32_t need_rows);
