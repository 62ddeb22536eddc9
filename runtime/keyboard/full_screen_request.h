#pragma once
// The full-screen mode that Alt+Enter asks the renderer for. Key intake
// (display thread) writes the request; the renderer (display thread too)
// applies it and writes full_screen back. Atomics, because frame
// production on other threads may read them.
#include <atomic>
#include <cstdint>

struct FullScreenState {
  // 0 windowed, 1 stretched, 2 aspect kept. Written by the renderer.
  std::atomic<int32_t> full_screen{0};
  // The mode asked for, -1 when none is pending. Written by key intake,
  // set back to -1 by the renderer once applied.
  std::atomic<int32_t> full_screen_request{-1};
  // 1 for smoothed (filtered) scaling. Written by key intake.
  std::atomic<int32_t> full_screen_smooth{0};
  // Non-zero: produce a whole new frame, not only the changed cells.
  // Set by key intake, cleared by frame production.
  std::atomic<int32_t> force_new_frame{0};
};

extern FullScreenState full_screen_state;

// One Alt+Enter: windowed, stretched, stretched smoothed, aspect kept,
// aspect kept smoothed, then back to windowed.
void full_screen_cycle();
