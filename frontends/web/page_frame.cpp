/*
 * Finds which rows the canvas lacks, then unpacks just those pixels into a buffer laid out for the
 * whole frame.
 */
#include "frontends/web/page_frame.h"

RowRange rows_to_send(const FramePick& pick, const CanvasContent& shown) {
  const RowRange whole{0, pick.height};
  if (shown.order == 0 || shown.width != pick.width || shown.height != pick.height) return whole;
  if (shown.order == pick.order) return {};
  for (int32_t i = 0; i < pick.delta_count; ++i) {
    const FrameDelta& d = pick.deltas[i];
    if (d.base == shown.order) return {d.top, d.bottom};
  }
  return whole;
}

void copy_rows_as_rgba(const uint32_t* pixels, int32_t width, RowRange rows, uint8_t* rgba) {
  for (int64_t i = int64_t{rows.top} * width; i < int64_t{rows.bottom} * width; ++i) {
    const uint32_t p = pixels[i];
    // The offset counts from the frame's first row, not the band's: at width 640, row 2 starts at
    // byte 5120.
    uint8_t* out = rgba + 4 * i;
    out[0] = static_cast<uint8_t>(p >> 16);
    out[1] = static_cast<uint8_t>(p >> 8);
    out[2] = static_cast<uint8_t>(p);
    out[3] = 255;
  }
}
