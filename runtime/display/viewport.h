#pragma once
// Where the frame goes in the window: the window fit (keep the window the
// size of the frame times the window's scale, or of its aspect), the
// viewport with its letterbox bars, and the padding of textures the GL
// cannot take at their own size.
// Pure arithmetic, so it is tested without a window.
#include <cstdint>
#include <vector>

enum BarMode : int32_t { bars_none = 0, bars_left_right = 1, bars_top_bottom = 2 };

struct Viewport {
  int32_t x1 = 0, y1 = 0, x2 = 639, y2 = 399;  // window pixels, top-left origin, inclusive
  float scale_x = 1, scale_y = 1;
  int32_t width = 640, height = 400;
  int32_t bars = bars_none;
  bool smooth = false;
};

// full_screen 0 windowed, 1 stretched, 2 aspect kept; resize_mode 0 the
// frame keeps its size, 1 stretched, 2 stretched and smoothed. While
// windowed, the frame's own size is its size times window_scale (each
// frame pixel a square of whole window pixels, never smoothed); full
// screen does not look at the scale.
Viewport compute_viewport(int32_t frame_width, int32_t frame_height, int32_t window_width,
                          int32_t window_height, int32_t full_screen, int32_t resize_mode,
                          bool full_screen_smooth, int32_t window_scale = 1);

// The two bar rectangles (x, y, width, height) outside the viewport; both
// empty when the viewport has no bars.
struct BarRects {
  int32_t rect[2][4] = {};
};
BarRects bar_rects(const Viewport& viewport, int32_t window_width, int32_t window_height);

// What the window fit decides for one windowed display pass.
struct WindowFitInput {
  int32_t frame_width, frame_height;
  int32_t window_width, window_height;
  int32_t previous_window_width, previous_window_height;
  int32_t last_frame_width, last_frame_height;
  float applied_aspect;
  int32_t resize_mode;
  int32_t auto_fit;
  int32_t window_scale = 1;  // the window keeps the frame's size times this
};
struct WindowFit {
  bool reshape = false;          // ask the window for new_width x new_height
  int32_t new_width = 0, new_height = 0;
  bool aspect_applied = false;   // applied_aspect becomes new_width / new_height
  float frame_aspect = 1.6f;     // the frame's aspect, to be stored
};
WindowFit fit_window(const WindowFitInput& in);

// A texture enlarged to power-of-two sides: rows copied, the last column
// and the last row repeated into the added space.
inline int32_t next_power_of_two(int32_t n) {
  int32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}
std::vector<uint32_t> pad_to_power_of_two(const uint32_t* pixels, int32_t width, int32_t height,
                                          int32_t& padded_width, int32_t& padded_height);

// The destination rectangle of frame pixels (x1, y1)-(x2, y2) in the window:
// corners rounded to whole pixels, sizes rounded up.
struct DestRect {
  int32_t x, y, width, height;
};
DestRect map_to_viewport(const Viewport& viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Whether the frame lands in the window pixel for pixel (the quad as wide
// and as high as the frame, without smoothing), and where its top-left
// pixel lands then. Only then may a window part be copied from the frame
// as it is instead of drawn through the texture's mapping.
struct PixelForPixel {
  bool exact = false;
  int32_t x = 0, y = 0;
};
PixelForPixel pixel_for_pixel(const Viewport& viewport, int32_t frame_width, int32_t frame_height);
