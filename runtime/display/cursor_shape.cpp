#include "runtime/display/cursor_shape.h"

#include <algorithm>

namespace {

// The lowest row a bottom-anchored shape uses: on a 16-row cell that is
// row 14, which leaves the underline row free as the adapters do.
int32_t bottom_row(int32_t height) { return height - 1 == 15 ? 14 : height - 1; }

CursorLines rows(int32_t first, int32_t last) { return {first, last - first + 1}; }

CursorLines shape(int32_t s, int32_t e, int32_t h) {
  if (s == 0 && e == 0) return rows(0, 0);
  if (e == 0) return {};
  if (e < s) return rows(e, h - 1);
  if (s == e) return s < 4 ? rows(s, s) : rows(bottom_row(h), bottom_row(h));
  if (s < 2) return e < 4 ? rows(s, e) : rows(s, h - 1);
  if (s == 2) {
    if (e == 3) return rows(2, 3);
    if (e == 4) return rows(bottom_row(h) - 2, bottom_row(h));
    return rows(2, h - 1);
  }
  if (e == s + 1) return rows(bottom_row(h) - 1, bottom_row(h));
  if (e == s + 2) return rows(bottom_row(h) - 2, bottom_row(h));
  return rows(h - h / 2, h - 1);
}

}  // namespace

CursorLines cursor_lines(int32_t start, int32_t stop, int32_t height) {
  CursorLines lines = shape(start, stop, height);
  // A shape that starts below the cell draws nothing; one that runs past
  // it is cut at the bottom.
  if (lines.count <= 0 || lines.first >= height) return {};
  lines.first = std::max<int32_t>(lines.first, 0);
  lines.count = std::min(lines.count, height - lines.first);
  return lines;
}
