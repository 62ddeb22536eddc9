#pragma once
// Frame production: turns the display page into frames for the window.
#include <atomic>
#include <cstdint>

struct FrameProductionState {
  std::atomic<uint32_t> blink_counter{0};     // advanced by the control thread every other turn
  std::atomic<uint64_t> frames_produced{0};   // frames finished since start-up
};

extern FrameProductionState frame_production;

// Produces one frame from the display page (control thread, or the program
// thread in manual display mode). When a one-frame request is pending
// (autodisplay -1) it is answered by switching to manual display (0).
void produce_frame();
