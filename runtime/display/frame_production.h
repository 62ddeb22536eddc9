#pragma once
// Frame production: turns the display page into a 32-bit frame in one of
// the frame slots and hands it to the renderer.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

struct FrameProductionState {
  // Advanced by the control thread every other turn, whether or not a frame
  // is produced then; bit 3 is the blink phase of characters and cursor.
  std::atomic<uint32_t> blink_counter{0};
  // Passes that took a frame number, drawn or skipped.
  std::atomic<uint64_t> frames_produced{0};
  // Non-zero while the layer order leaves the software screen out; an
  // unchanged text page then needs no frame at all. Written by the
  // renderer's layer-order statement.
  std::atomic<uint8_t> software_layer_hidden{0};
  // Non-zero while no one can see the frames (the page in a background
  // tab): passes draw nothing. The cells keep changing on the page, and
  // the first pass after it is cleared draws what changed meanwhile.
  // Written by the front end.
  std::atomic<uint8_t> unwatched{0};

  // Everything below belongs to the thread running produce_frame.

  // The display page's cells as last drawn, and this pass's copy of them.
  std::vector<uint8_t> previous_cells;
  std::vector<uint8_t> page_cells;
  std::array<uint32_t, 256> previous_palette{};
  // The newest produced frame shows previous_cells with previous_palette.
  bool previous_valid = false;
  bool previous_char_phase = false;
  bool previous_cursor_phase = false;
  int32_t previous_cursor_col = -1, previous_cursor_row = -1;  // 0-based
  uint8_t previous_cursor_visible = 0;
  uint8_t previous_cursor_start = 0, previous_cursor_stop = 0;
  // Order of the last frame drawn; its slot is the starting picture of the
  // next changed text frame.
  int64_t last_frame_order = 0;
  // The last frames drawn, oldest first, all of one size: where each
  // differs from the one before. A slot still holding one of them needs
  // only the rows changed since then to become the last frame again, and
  // the renderer needs only those rows for its texture.
  struct DrawnFrame {
    int64_t order;
    int32_t width, height;
    int32_t top, bottom;  // changed pixel rows [top, bottom)
  };
  static constexpr int drawn_history_size = 8;
  std::array<DrawnFrame, drawn_history_size> drawn_history{};
  int drawn_count = 0;

  // Graphics pages: the newest frame was converted from previous_pixels
  // (palette pages) or copied from a 32-bit page.
  bool graphics_valid = false;
  bool graphics_direct = false;  // true: 32-bit page
  std::vector<uint8_t> previous_pixels;
};

extern FrameProductionState frame_production;

// One production pass (control thread, or the program thread in manual
// display mode; never both at once). Leaves a ready slot when something
// visible changed, answers a one-frame request (autodisplay -1 -> 0) and
// sets frame_pass_done.
void produce_frame();

// Start-up state for production and the slots: the next frame is drawn in
// full. Only while neither production nor the renderer runs.
void reset_frame_production();
