#include "runtime/display/frame_production.h"

#include <algorithm>

#include "runtime/core/alerts.h"
#include "runtime/core/front_end_wake.h"
#include "runtime/core/shared_flags.h"
#include "runtime/display/frame_pass.h"
#include "runtime/keyboard/full_screen_request.h"
#include "runtime/screen/image_record.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"

FrameProductionState frame_production;

void reset_frame_production() {
  FrameProductionState& st = frame_production;
  st.blink_counter.store(0);
  st.frames_produced.store(0);
  st.software_layer_hidden.store(0);
  st.previous_cells.clear();
  st.page_cells.clear();
  st.previous_palette.fill(0);
  st.previous_valid = false;
  st.previous_char_phase = st.previous_cursor_phase = false;
  st.previous_cursor_col = st.previous_cursor_row = -1;
  st.previous_cursor_visible = st.previous_cursor_start = st.previous_cursor_stop = 0;
  st.last_frame_order = 0;
  st.drawn_count = 0;
  st.graphics_valid = st.graphics_direct = false;
  st.previous_pixels.clear();
  reset_frame_slots();
}

void publish_frame_size(int32_t width, int32_t height) {
  frame_slots.frame_width.store(width, std::memory_order_relaxed);
  frame_slots.frame_height.store(height, std::memory_order_relaxed);
}

void size_slot(FrameSlot& slot, int32_t width, int32_t height) {
  const int64_t bytes = int64_t{width} * height * 4;
  if (slot.capacity < bytes) {
    slot.pixels = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(bytes / 4));
    slot.capacity = static_cast<int32_t>(bytes);
  }
  slot.width = width;
  slot.height = height;
}

const FrameSlot* last_frame_slot(int32_t width, int32_t height) {
  const int64_t wanted = frame_production.last_frame_order;
  if (wanted == 0) return nullptr;
  for (const FrameSlot& s : frame_slots.slot) {
    const int32_t state = s.state.load(std::memory_order_acquire);
    if ((state == slot_ready || state == slot_on_screen) && s.order.load(std::memory_order_relaxed) == wanted)
      return s.width == width && s.height == height ? &s : nullptr;
  }
  return nullptr;
}

bool rows_changed_since(int64_t base, int32_t width, int32_t height, int32_t& top, int32_t& bottom) {
  const FrameProductionState& st = frame_production;
  if (base <= 0 || st.drawn_count == 0) return false;
  const auto& newest = st.drawn_history[st.drawn_count - 1];
  if (newest.width != width || newest.height != height) return false;
  int32_t t = 0, b = 0;
  for (int i = st.drawn_count; i-- > 0;) {
    const auto& d = st.drawn_history[i];
    if (d.order == base) {
      top = t;
      bottom = b;
      return true;
    }
    if (d.order < base) return false;
    if (d.top < d.bottom) {
      t = t < b ? std::min(t, d.top) : d.top;
      b = std::max(b, d.bottom);
    }
  }
  return false;
}

namespace {

// Notes a drawn frame in the history and tells its slot how it differs
// from the frames drawn before it.
void record_drawn_frame(FrameSlot& slot, int64_t order, int32_t top, int32_t bottom) {
  FrameProductionState& st = frame_production;
  auto& history = st.drawn_history;
  // Frames of another size say nothing about this one.
  if (st.drawn_count > 0 &&
      (history[st.drawn_count - 1].width != slot.width || history[st.drawn_count - 1].height != slot.height))
    st.drawn_count = 0;
  if (st.drawn_count == FrameProductionState::drawn_history_size) {
    std::move(history.begin() + 1, history.end(), history.begin());
    --st.drawn_count;
  }
  history[st.drawn_count++] = {order, slot.width, slot.height, top, bottom};
  slot.content_order = order;
  slot.delta_count = 0;
  for (int i = st.drawn_count - 1; i-- > 0 && slot.delta_count < frame_delta_count;) {
    FrameDelta delta{history[i].order, 0, 0};
    if (rows_changed_since(delta.base, slot.width, slot.height, delta.top, delta.bottom))
      slot.deltas[slot.delta_count++] = delta;
  }
}

// Takes the free slot with the highest index, else reclaims the ready slot
// with the lowest order (that frame is dropped). -1 when every slot is
// being produced or on screen.
int take_slot() {
  for (;;) {
    for (int i = frame_slot_count; i-- > 0;) {
      FrameSlot& s = frame_slots.slot[i];
      // Only production leaves the free state, so no one can take it now.
      if (s.state.load(std::memory_order_acquire) == slot_free) {
        s.state.store(slot_producing, std::memory_order_relaxed);
        return i;
      }
    }
    int oldest = -1;
    int64_t oldest_order = 0;
    for (int i = 0; i < frame_slot_count; ++i) {
      const FrameSlot& s = frame_slots.slot[i];
      if (s.state.load(std::memory_order_acquire) != slot_ready) continue;
      const int64_t order = s.order.load(std::memory_order_relaxed);
      if (oldest < 0 || order < oldest_order) {
        oldest = i;
        oldest_order = order;
      }
    }
    if (oldest < 0) return -1;
    int32_t ready = slot_ready;
    // The renderer may have put it on screen meanwhile; look again.
    if (frame_slots.slot[oldest].state.compare_exchange_strong(ready, slot_producing, std::memory_order_acq_rel))
      return oldest;
  }
}

void production_pass() {
  FrameProductionState& st = frame_production;
  if (screen_take_frame_stale()) {
    st.previous_valid = false;
    st.graphics_valid = false;
  }
  const int index = take_slot();
  if (index < 0) {
    show_alert("Software frame buffer: Failed to find available frame");
    return;
  }
  FrameSlot& slot = frame_slots.slot[index];
  PassSlot pass{slot, slot.order.load(std::memory_order_relaxed)};
  const int64_t order = frame_slots.counter.fetch_add(1, std::memory_order_relaxed);
  slot.order.store(order, std::memory_order_relaxed);
  st.frames_produced.fetch_add(1, std::memory_order_relaxed);

  const bool forced = full_screen_state.force_new_frame.load(std::memory_order_acquire) != 0;
  bool drawn = false;
  if (ImageRecord* page = screen.display_record.load(std::memory_order_acquire); page && page->pixels)
    drawn = page->is_text ? produce_text_frame(*page, pass) : produce_graphics_frame(*page, pass, forced);

  if (drawn) {
    record_drawn_frame(slot, order, pass.changed_top, pass.changed_bottom);
    st.last_frame_order = order;
    slot.state.store(slot_ready, std::memory_order_release);
    frame_slots.published_frame.store(order, std::memory_order_release);
    full_screen_state.force_new_frame.store(0, std::memory_order_release);
    // The front end draws it now rather than at its next look.
    wake_front_end();
    return;
  }
  frame_slots.published_frame.store(order, std::memory_order_release);
  if (pass.previous_order != 0 && pass.previous_order == st.last_frame_order) {
    // A reclaimed slot that holds the last frame drawn: nothing was drawn
    // over it, so it stays that frame, ready, for the renderer and as the
    // next starting picture.
    slot.order.store(pass.previous_order, std::memory_order_relaxed);
    slot.state.store(slot_ready, std::memory_order_release);
    return;
  }
  slot.state.store(slot_free, std::memory_order_release);
}

}  // namespace

void produce_frame() {
  // While the program rebuilds the screen pages the pass leaves them alone.
  const bool unwatched = frame_production.unwatched.load(std::memory_order_acquire) != 0;
  if (!screen_change_pass() && !unwatched) production_pass();
  screen_change_pass();
  int32_t requested = -1;
  shared_flags.autodisplay.compare_exchange_strong(requested, 0, std::memory_order_acq_rel);
  frame_slots.frame_pass_done.store(1, std::memory_order_release);
}
