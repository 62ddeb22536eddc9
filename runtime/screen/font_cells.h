#pragma once
// Character cell sizes of the built-in fonts, as the text statements need
// them to count rows and columns on graphics pages. No fonts can be loaded
// in this runtime, so any other font number is taken as an 8x16 cell.
#include <algorithm>
#include <cstdint>

#include "runtime/screen/image_record.h"

struct CellSize {
  int32_t width, height;
};

inline constexpr CellSize font_cell(int32_t font) {
  switch (font) {
    case 8:
      return {8, 8};
    case 9:
      return {16, 8};
    case 14:
      return {8, 14};
    case 15:
      return {16, 14};
    case 17:
      return {16, 16};
    default:
      return {8, 16};
  }
}

// Rows and columns of the text grid; a graphics image smaller than one
// cell still counts as one, so the cursor always has somewhere to be.
inline int32_t text_rows(const ImageRecord& r) {
  return r.is_text ? r.height : std::max(1, r.height / font_cell(r.font).height);
}
inline int32_t text_columns(const ImageRecord& r) {
  return r.is_text ? r.width : std::max(1, r.width / font_cell(r.font).width);
}
