#include "runtime/display/frame_slots.h"

FrameSlots frame_slots;

void reset_frame_slots() {
  for (FrameSlot& s : frame_slots.slot) {
    s.state.store(slot_free, std::memory_order_relaxed);
    s.order.store(0, std::memory_order_relaxed);
    s.pixels.reset();
    s.width = s.height = s.capacity = 0;
    s.content_order = 0;
    s.deltas = {};
    s.delta_count = 0;
  }
  frame_slots.counter.store(1, std::memory_order_relaxed);
  frame_slots.published_frame.store(0, std::memory_order_relaxed);
  frame_slots.frame_width.store(0, std::memory_order_relaxed);
  frame_slots.frame_height.store(0, std::memory_order_relaxed);
  frame_slots.frame_pass_done.store(0, std::memory_order_release);
}

namespace {

// The slot in `state` with the highest order above `above`; -1 if none.
int newest_in_state(int32_t state, int64_t above) {
  int best = -1;
  int64_t best_order = above;
  for (int i = 0; i < frame_slot_count; ++i) {
    const FrameSlot& s = frame_slots.slot[i];
    if (s.state.load(std::memory_order_acquire) != state) continue;
    const int64_t order = s.order.load(std::memory_order_relaxed);
    if (order > best_order) {
      best = i;
      best_order = order;
    }
  }
  return best;
}

FramePick describe(int index, bool is_new) {
  const FrameSlot& s = frame_slots.slot[index];
  return {index,  s.pixels.get(), s.width,        s.height, s.order.load(std::memory_order_relaxed),
          is_new, s.deltas.data(), s.delta_count};
}

}  // namespace

FramePick pick_frame_for_display() {
  for (;;) {
    const int shown = newest_in_state(slot_on_screen, -1);
    const int64_t shown_order =
        shown >= 0 ? frame_slots.slot[shown].order.load(std::memory_order_relaxed) : 0;
    const int next = newest_in_state(slot_ready, shown_order);
    if (next < 0) return shown >= 0 ? describe(shown, false) : FramePick{};

    FrameSlot& n = frame_slots.slot[next];
    int32_t expected = slot_ready;
    // Production may have reclaimed it between the look and now; then it
    // is no longer ours to show, so look again.
    if (!n.state.compare_exchange_strong(expected, slot_on_screen, std::memory_order_acq_rel)) continue;

    // Older on-screen frames are the renderer's alone and go back to free.
    // Older ready frames are left alone: production may be re-using that
    // very slot for a newer frame at this moment, and freeing it would
    // throw that frame away. Production reuses them itself (the oldest
    // ready slot when none is free), and they are never shown, being older
    // than the frame on screen.
    const int64_t next_order = n.order.load(std::memory_order_relaxed);
    for (int i = 0; i < frame_slot_count; ++i) {
      if (i == next) continue;
      FrameSlot& s = frame_slots.slot[i];
      if (s.state.load(std::memory_order_acquire) == slot_on_screen &&
          s.order.load(std::memory_order_relaxed) < next_order)
        s.state.store(slot_free, std::memory_order_release);
    }
    return describe(next, true);
  }
}
