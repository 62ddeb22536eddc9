#pragma once
// The three frame slots that carry pictures from frame production to the
// renderer, and the counters both sides read.
//
// A slot cycles free -> being produced -> ready -> on screen -> free. Frame
// production (control thread, or the program thread in manual display)
// moves free/ready -> being produced -> ready/free; the renderer (display
// thread) moves ready -> on screen and older on-screen -> free. Both sides
// may take a ready slot (production reclaims the oldest one when no slot is
// free, the renderer puts the newest on screen), so that step is a
// compare-and-swap on each side: exactly one of them gets the slot and the
// other looks again. Every other step has a single writer.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

inline constexpr int32_t slot_free = 1;
inline constexpr int32_t slot_producing = 2;
inline constexpr int32_t slot_ready = 3;
inline constexpr int32_t slot_on_screen = 4;

inline constexpr int frame_slot_count = 3;

// The pixel rows [top, bottom) outside which a frame equals the earlier
// frame number `base`. An empty range means the pictures are the same.
struct FrameDelta {
  int64_t base = 0;
  int32_t top = 0, bottom = 0;
};
// How many earlier frames a frame is described against: enough for the
// renderer to miss a few frames and still send only the changed rows.
inline constexpr int frame_delta_count = 4;

struct FrameSlot {
  std::atomic<int32_t> state{slot_free};
  // Frame number; written by production while it holds the slot, read by
  // the renderer when it compares slots.
  std::atomic<int64_t> order{0};
  // width * height pixels 0xAARRGGBB, rows top to bottom (bytes B, G, R, A
  // in memory). Written only by production while the slot is being
  // produced; the buffer only ever grows.
  std::unique_ptr<uint32_t[]> pixels;
  int32_t width = 0, height = 0;
  int32_t capacity = 0;  // bytes allocated for pixels
  // The frame number the pixels show; 0 when unknown. Differs from order
  // after a pass that took the slot and drew nothing. Production's alone.
  int64_t content_order = 0;
  // How this frame differs from the frames drawn just before it, the
  // nearest first; written with the pixels, read by the renderer.
  std::array<FrameDelta, frame_delta_count> deltas{};
  int32_t delta_count = 0;
};

// Hosted mode (throttled frames and the screen dump) and the start-hidden
// window are switched off in this program, so neither is kept here.
struct FrameSlots {
  FrameSlot slot[frame_slot_count];
  // Process-wide frame number: starts at 1, one per production pass that
  // takes a slot, drawn or skipped.
  std::atomic<int64_t> counter{1};
  // Order of the last frame handed over, skipped frames included.
  std::atomic<int64_t> published_frame{0};
  // Size of the last frame produced; also maps mouse coordinates.
  std::atomic<int32_t> frame_width{0}, frame_height{0};
  // Set to 1 at the end of every production pass; a statement that needs a
  // fresh frame clears it and waits for it.
  std::atomic<int32_t> frame_pass_done{0};
};

extern FrameSlots frame_slots;

// Back to the start-up state: every slot free with order 0 and no buffer,
// the counter at 1. Only while neither production nor the renderer runs.
void reset_frame_slots();

// What the renderer shows: the slot now on screen. `slot` is -1 when there
// is no frame yet; the other fields are then empty.
struct FramePick {
  int slot = -1;
  const uint32_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  int64_t order = 0;
  // True when this frame was not on screen before this call, so its pixels
  // must be uploaded again.
  bool is_new = false;
  const FrameDelta* deltas = nullptr;
  int32_t delta_count = 0;
};

// The renderer's slot step, once per display callback and only on the
// display thread: the newest ready frame newer than the one on screen goes
// on screen and the older on-screen frame is freed (older ready frames stay
// for production to reuse; they are never shown). Without a
// newer frame the frame on screen is returned again (is_new false). The
// returned pixels stay untouched until the next call.
FramePick pick_frame_for_display();

// The order of the last frame production handed over.
inline int64_t read_published_frame() {
  return frame_slots.published_frame.load(std::memory_order_acquire);
}
