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
  int32_t window_scale = 1;  // windowed, each frame pixel is this many window pixels across and down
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
  // The back buffer holds exactly what the window shows, drawn with
  // presented_viewport into a window of the presented size: only then may
  // a pass redraw and show just the rows that changed.
  bool back_buffer_kept = false;
  Viewport presented_viewport;
  int32_t presented_width = 0, presented_height = 0;
  // The renderer asked for a new window size or full screen and the
  // window has not reported its size since.
  bool window_change_asked = false;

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
  std::atomic<uint64_t> swaps{0};      // whole-window presents: swaps and whole copies
  // Uploads that sent only the changed pixel rows into the kept texture
  // (also counted in uploads), and the rows they sent.
  std::atomic<uint64_t> row_uploads{0};
  std::atomic<uint64_t> uploaded_rows{0};
  // Passes that redrew and showed only a band of window rows (not counted
  // in draws or swaps, which stay whole-window), and the rows they showed.
  std::atomic<uint64_t> row_presents{0};
  std::atomic<uint64_t> presented_rows{0};
};

// How a pass that drew puts its picture in the window.
enum class Present {
  kept_back,   // paused: drawn whole, shown once the pause ends
  swap,        // drawn whole, buffers swapped; the back buffer is unknown after
  whole_copy,  // drawn whole, all of it copied to the front; the back buffer is kept
  rows,        // only the changed rows redrawn and copied to the front
};

// What the present decision looks at, for one pass that draws.
struct PresentInput {
  bool paused = false;
  bool can_copy = false;            // the window can copy back to front without a swap
  bool back_buffer_kept = false;
  bool rows_updated = false;        // the texture took only changed rows in this pass
  bool redraw_requested = false;    // reshape or exposure since the last pass: the window lost its picture
  bool pause_ended = false;         // a picture drawn during a pause is still owed
  bool window_changed = false;      // fit, full-screen request, or a size still on its way
  bool viewport_changed = false;    // viewport or window size differs from the last present
};
Present choose_present(const PresentInput& in);

// The window rectangle (top-left origin) to redraw and show when frame
// rows [top, bottom) changed: every window pixel whose colour may come
// from those rows, with a margin for rounding and smoothing, inside the
// quad the whole frame covers and inside the window.
WindowRect changed_rows_rect(const Viewport& viewport, int32_t frame_width, int32_t frame_height, int32_t top,
                             int32_t bottom, int32_t window_width, int32_t window_height);

extern RendererState renderer;

// Back to the start values (start-up; tests).
void renderer_reset();

// The window's scale (see window_scale.h), kept to 1..8, with the window
// size the renderer assumes until the window reports one: the first frame
// at that scale. Display thread, before the window opens.
void set_window_scale(int32_t scale);

// One display pass (the body of the display callback).
void render_pass(WindowBackend& backend, FrameSource& frames);

// The window's client size changed (the reshape callback).
void window_reshaped(int32_t width, int32_t height);

// The window lost the pixels it showed, or some of them: the X server
// exposed it (another window over it went away, it was mapped or shown
// again). The next pass draws the whole frame and swaps, even with
// nothing new to show and during a pause.
void window_exposed();

// The player asked to close the window: the control thread ends the
// process. The window itself is about to go.
void window_close_requested();


// The frame slots as the renderer's frame source.
FrameSource& frame_slot_source();
