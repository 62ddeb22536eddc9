#pragma once
// Which pixel rows of a character cell the text cursor covers.
#include <cstdint>

struct CursorLines {
  int32_t first = 0;  // top row, counted from the top of the cell
  int32_t count = 0;  // 0: nothing is drawn
  friend bool operator==(const CursorLines&, const CursorLines&) = default;
};

// The rows drawn for the cursor scan lines `start` and `stop` (0-31) in a
// cell `height` pixels high. The shapes follow the PC video adapters: a
// stop line of 0 hides the cursor unless the start is 0 too, a stop above
// the start fills from the stop down, and shapes near the bottom of the
// 8-line scale are moved to the bottom of the cell.
CursorLines cursor_lines(int32_t start, int32_t stop, int32_t height);
