/*
 * Works out in plain arithmetic where a frame lands in a window, keeping no state between calls.
 * fit_window decides whether to ask for another window size, and compute_viewport places the frame
 * in the size the window has now. bar_rects, map_to_viewport and pixel_for_pixel take the
 * resulting viewport, whose x2 and y2 are inclusive. pad_to_power_of_two stands apart and works on
 * pixels.
 */
#include "runtime/display/viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/display/window_scale.h"

namespace {

// The frame at its own size times `scale` in the top-left corner (exactly
// the window when the sizes agree).
Viewport at_whole_scale(int32_t fw, int32_t fh, int32_t scale) {
  Viewport v;
  v.x1 = 0;
  v.y1 = 0;
  v.width = fw * scale;
  v.height = fh * scale;
  v.x2 = v.width - 1;
  v.y2 = v.height - 1;
  v.scale_x = v.scale_y = static_cast<float>(scale);
  v.smooth = false;
  return v;
}

}  // namespace

Viewport compute_viewport(int32_t fw, int32_t fh, int32_t ww, int32_t wh, int32_t full_screen,
                          int32_t resize_mode, bool full_screen_smooth, int32_t window_scale) {
  Viewport v;
  const bool windowed = full_screen == 0;
  const bool scaling = !windowed || resize_mode > 0;
  const bool keep_aspect = full_screen == 2;
  const bool smooth = windowed ? resize_mode == 2 : full_screen_smooth;
  // Full screen uses 1 here, so the equal-size test below compares the plain frame size with the
  // window.
  const int32_t scale = windowed ? std::clamp(window_scale, min_window_scale, max_window_scale) : 1;
  // An empty frame or window must leave here, before its sizes become divisors.
  if (fw <= 0 || fh <= 0 || ww <= 0 || wh <= 0) return at_whole_scale(fw, fh, 1);
  // Without scaling the window size plays no part: a larger window gets no bars, and a smaller one
  // cuts the frame at the right and bottom.
  if ((fw * scale == ww && fh * scale == wh) || !scaling) return at_whole_scale(fw, fh, scale);
  const float frame_aspect = static_cast<float>(fw) / static_cast<float>(fh);
  const float window_aspect = static_cast<float>(ww) / static_cast<float>(wh);
  v.smooth = smooth;
  if (!keep_aspect || window_aspect == frame_aspect) {
    v.x1 = 0;
    v.y1 = 0;
    v.width = ww;
    v.height = wh;
  } else if (window_aspect <= frame_aspect) {
    // Relatively taller window: full width, bars above and below.
    v.width = ww;
    // A 640x400 frame in an 800x600 window gets height 800 / 1.6 = 500 and y1 = 300 - 250 = 50, so
    // y2 becomes 549.
    v.height = static_cast<int32_t>(static_cast<float>(ww) / frame_aspect);
    v.x1 = 0;
    v.y1 = wh / 2 - v.height / 2;
    v.bars = bars_top_bottom;
  } else {
    v.height = wh;
    v.width = static_cast<int32_t>(static_cast<float>(wh) * frame_aspect);
    v.y1 = 0;
    // A 640x400 frame in a 1000x400 window is 640 wide and starts at 500 - 320 = 180.
    v.x1 = ww / 2 - v.width / 2;
    v.bars = bars_left_right;
  }
  v.x2 = v.x1 + v.width - 1;
  v.y2 = v.y1 + v.height - 1;
  v.scale_x = static_cast<float>(v.width) / static_cast<float>(fw);
  v.scale_y = static_cast<float>(v.height) / static_cast<float>(fh);
  return v;
}

BarRects bar_rects(const Viewport& v, int32_t ww, int32_t wh) {
  BarRects b;
  if (v.bars == bars_left_right) {
    b.rect[0][0] = 0, b.rect[0][1] = 0, b.rect[0][2] = v.x1, b.rect[0][3] = wh;
    b.rect[1][0] = v.x2 + 1, b.rect[1][1] = 0, b.rect[1][2] = ww - (v.x2 + 1), b.rect[1][3] = wh;
  } else if (v.bars == bars_top_bottom) {
    // The second bar starts one past the inclusive y2: with y1 50 and y2 549 in a 600 high window,
    // both bars are 50 high.
    b.rect[0][0] = 0, b.rect[0][1] = 0, b.rect[0][2] = ww, b.rect[0][3] = v.y1;
    b.rect[1][0] = 0, b.rect[1][1] = v.y2 + 1, b.rect[1][2] = ww, b.rect[1][3] = wh - (v.y2 + 1);
  }
  return b;
}

WindowFit fit_window(const WindowFitInput& in) {
  WindowFit fit;
  const int32_t fw = in.frame_width, fh = in.frame_height;
  const int32_t ww = in.window_width, wh = in.window_height;
  const int32_t scale = std::clamp(in.window_scale, min_window_scale, max_window_scale);
  const bool frame_changed = fw != in.last_frame_width || fh != in.last_frame_height;
  fit.frame_aspect = static_cast<float>(fw) / static_cast<float>(fh);
  const float window_aspect = wh > 0 ? static_cast<float>(ww) / static_cast<float>(wh) : 0.0f;
  // Truncation can leave a corrected window slightly off the frame's aspect, so applied_aspect is
  // accepted too; otherwise that window would be corrected again.
  if (in.resize_mode == 0 || window_aspect == in.applied_aspect || window_aspect == fit.frame_aspect) {
    // With auto_fit 1, any other size is sent back to the scaled frame size; otherwise the
    // player's size stays until the frame itself changes size.
    if ((ww != fw * scale || wh != fh * scale) && (in.auto_fit == 1 || frame_changed)) {
      fit.reshape = true;
      fit.new_width = fw * scale;
      fit.new_height = fh * scale;
    }
    return fit;
  }
  // The user gave the window another aspect while resizing is allowed and
  // the frame is scaled: follow the side the user moved, keep the aspect.
  const int32_t dw = std::abs(ww - in.previous_window_width);
  const int32_t dh = std::abs(wh - in.previous_window_height);
  int32_t nw = ww, nh = wh;
  if (dw == 0) {
    nw = static_cast<int32_t>(static_cast<float>(wh) * fit.frame_aspect);
  } else if (dh == 0) {
    nh = static_cast<int32_t>(static_cast<float>(ww) / fit.frame_aspect);
  } else if (dw > dh) {
    // From 640x400 to 800x450 the width moved by 160 and the height by 50, so the width wins and a
    // 1.6 frame gets height 500. A tie follows the height.
    nh = static_cast<int32_t>(static_cast<float>(ww) / fit.frame_aspect);
  } else {
    nw = static_cast<int32_t>(static_cast<float>(wh) * fit.frame_aspect);
  }
  // Truncation can bring a side of a very thin window down to 0.
  if (nw < 1) nw = 1;
  if (nh < 1) nh = 1;
  fit.reshape = true;
  fit.new_width = nw;
  fit.new_height = nh;
  fit.aspect_applied = true;
  return fit;
}

std::vector<uint32_t> pad_to_power_of_two(const uint32_t* pixels, int32_t width, int32_t height,
                                          int32_t& pw, int32_t& ph) {
  pw = next_power_of_two(width);
  ph = next_power_of_two(height);
  std::vector<uint32_t> out(static_cast<size_t>(pw) * ph);
  for (int32_t y = 0; y < ph; ++y) {
    // Repeating the edge keeps a smoothed lookup there from blending in the zeros the vector
    // starts with. Width and height must be at least 1, or the last index would be negative.
    const uint32_t* src = pixels + static_cast<size_t>(y < height ? y : height - 1) * width;
    uint32_t* dst = out.data() + static_cast<size_t>(y) * pw;
    for (int32_t x = 0; x < pw; ++x) dst[x] = src[x < width ? x : width - 1];
  }
  return out;
}

DestRect map_to_viewport(const Viewport& v, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  DestRect r;
  r.x = static_cast<int32_t>(std::lround(x1 * v.scale_x)) + v.x1;
  r.y = static_cast<int32_t>(std::lround(y1 * v.scale_y)) + v.y1;
  // Adding 0.99 before truncating keeps whole sizes and lifts nearly all fractions: one pixel at
  // scale 1.25 gives 2.24, so 2, while at scale 1 it stays 1.
  r.width = static_cast<int32_t>((std::abs(x2 - x1) + 1) * v.scale_x + 0.99f);
  r.height = static_cast<int32_t>((std::abs(y2 - y1) + 1) * v.scale_y + 0.99f);
  return r;
}

PixelForPixel pixel_for_pixel(const Viewport& viewport, int32_t fw, int32_t fh) {
  if (viewport.smooth || fw <= 0 || fh <= 0) return {};
  const DestRect quad = map_to_viewport(viewport, 0, 0, fw - 1, fh - 1);
  // Bars do not rule out an exact match: a 640x400 frame centred in a 1000x400 window still
  // matches, at x 180.
  if (quad.width != fw || quad.height != fh) return {};
  return PixelForPixel{true, quad.x, quad.y};
}
