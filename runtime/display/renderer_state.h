#pragma once
// The renderer's bookkeeping and one display pass, kept apart from the
// toolkit: the pass decides whether to draw, fits the window, applies
// full-screen requests and computes the viewport; a WindowBackend does the
// drawing. All of it runs on the display thread, except the fields the
// program's statements write (atomics).
#include <atomic>
#include <cstdint>

#include "runtime/display/viewport.h"
#include "runtime/display/window_backend.h"

struct RendererState {
  // Display thread only.
  int32_t window_width = 640, window_height = 400;
  int32_t previous_window_width = 640, previous_window_height = 400;
  int32_t last_frame_width = 640, last_frame_height = 400;
  float frame_aspect = 1.6f;
  float applied_aspect = 1.6f;
  int32_t reshape_pending = 1;
  int32_t redraw_needed = 0;
  int64_t last_rendered_frame = 0;
  bool has_texture = false;   // a frame has been made the screen texture
  // The frame the screen texture holds, and its size; order 0 when not
  // known, so that only a whole upload can follow.
  int64_t texture_order = 0;
  int32_t texture_width = 0, texture_height = 0;
  bool swap_owed = false;     // drawn while paused, not yet shown
  bool in_pass = false;
  Viewport viewport;

  // Written by the program's statements, read by the display thread.
  std::atomic<int32_t> auto_fit{1};
  std::atomic<int32_t> resize_mode{0};
  std::atomic<float> display_rate{60.0f};
  // Read by the program's queries.
  std::atomic<int32_t> reshape_width{640}, reshape_height{400};
  std::atomic<int32_t> viewport_width{640}, viewport_height{400};
  std::atomic<int32_t> resize_event{0};

  // What the window has cost so far, for measurements and tests.
  std::atomic<uint64_t> passes{0};
  std::atomic<uint64_t> uploads{0};
  std::atomic<uint64_t> draws{0};
  std::atomic<uint64_t> swaps{0};
  // Uploads that sent only the changed pixel rows into the kept texture
  // (also counted in uploads), and the rows they sent.
  std::atomic<uint64_t> row_uploads{0};
  std::atomic<uint64_t> uploaded_rows{0};
};

extern RendererState renderer;

// Back to the start values (start-up; tests).
void renderer_reset();

// One display pass (the body of the display callback).
void render_pass(WindowBackend& backend, FrameSource& frames);

// The window's client size changed (the reshape callback).
void window_reshaped(int32_t width, int32_t height);

// The player asked to close the window: the control thread ends the
// process. The window itself is about to go.
void window_close_requested();

// Milliseconds until the next display timer, from display_rate.
int32_t display_timer_interval_ms();

// The frame slots as the renderer's frame source.
FrameSource& frame_slot_source();
