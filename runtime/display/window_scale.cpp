#include "runtime/display/window_scale.h"

int32_t automatic_window_scale(int32_t fw, int32_t fh, int32_t sw, int32_t sh) {
  if (fw <= 0 || fh <= 0) return min_window_scale;
  // In 64 bits: a frame times the scale is compared with screen sizes
  // that come from outside.
  const int64_t height_room = int64_t{sh} * 2 / 3;
  int32_t scale = min_window_scale;
  while (scale < max_window_scale && int64_t{fh} * (scale + 1) <= height_room && int64_t{fw} * (scale + 1) <= sw)
    ++scale;
  return scale;
}
