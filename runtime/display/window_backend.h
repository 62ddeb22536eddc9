#pragma once
// The seam between the renderer's logic and a real window. Frames go out
// through a WindowBackend; key and window events come in through key
// intake, window_reshaped and window_close_requested. Only the back end
// that implements this (the freeglut one, or a test's) knows a toolkit.
#include <cstdint>

#include "runtime/display/frame_slots.h"
#include "runtime/display/viewport.h"

// A rectangle of window pixels, top-left origin.
struct WindowRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// A frame as the renderer sees it: 0xAARRGGBB pixels, rows top to bottom.
struct DisplayFrame {
  const uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int64_t order = 0;
  // Which rows changed since some earlier frames (none: unknown).
  const FrameDelta* deltas = nullptr;
  int32_t delta_count = 0;
};

// Where the renderer takes its frames from (the frame slots in the
// running program).
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The newest frame: puts it on screen (older ones are given back) and
  // says whether it differs from the one on screen before. False when
  // there is no frame at all yet.
  virtual bool pick(DisplayFrame& frame, bool& is_new) = 0;
  // The number of the last frame handed over (also advanced by passes
  // that found nothing to draw).
  virtual int64_t published() = 0;
};

// What the renderer asks of the window. Every call comes from the display
// thread, inside a display pass.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual void reshape_window(int32_t width, int32_t height) = 0;
  virtual void enter_full_screen() = 0;
  virtual void post_redisplay() = 0;
  // Makes the frame the screen texture; false when no texture came of it.
  virtual bool upload_frame(const DisplayFrame& frame) = 0;
  // Sends pixel rows [top, bottom) of the frame into the screen texture,
  // which holds a frame of the same size that differs only there. False
  // when that texture cannot be updated in place; the caller then uploads
  // the whole frame.
  virtual bool update_frame_rows(const DisplayFrame& frame, int32_t top, int32_t bottom) = 0;
  // Clears the window and draws the screen texture into the viewport,
  // with black bars where the viewport leaves some.
  virtual void draw_frame(const Viewport& viewport, int32_t frame_width, int32_t frame_height,
                          int32_t window_width, int32_t window_height) = 0;
  virtual void swap_buffers() = 0;
  // Whether copy_to_front works: it shows part of the back buffer without
  // a swap and leaves the back buffer as it was.
  virtual bool can_copy_to_front() = 0;
  // Draws the screen texture as draw_frame does, but only into `part` of
  // the window (top-left origin) and without clearing: the rest of the
  // back buffer stays as it was.
  virtual void draw_frame_part(const Viewport& viewport, int32_t frame_width, int32_t frame_height,
                               int32_t window_width, int32_t window_height, const WindowRect& part) = 0;
  // Shows `part` of the back buffer (top-left origin) in the window.
  virtual void copy_to_front(const WindowRect& part, int32_t window_width, int32_t window_height) = 0;
};
