#pragma once
// Pieces of one production pass shared by the text and graphics drawing.
// Only frame production uses these.
#include <cstdint>

#include "runtime/display/frame_slots.h"

struct ImageRecord;

// The slot this pass draws into.
struct PassSlot {
  FrameSlot& slot;
  // The order the slot had before this pass took it: a reclaimed ready
  // slot still holds that frame's pixels until this pass draws.
  int64_t previous_order;
  // The pixel rows [top, bottom) this pass drew.
  int32_t changed_top = 0, changed_bottom = 0;
};

// Draw the display page into the slot. True when a frame was drawn; false
// when nothing visible changed, and the slot has then not been touched.
bool produce_text_frame(ImageRecord& page, PassSlot& pass);
bool produce_graphics_frame(ImageRecord& page, PassSlot& pass, bool forced);

void publish_frame_size(int32_t width, int32_t height);
// Makes the slot's buffer hold a width x height frame; it only ever grows.
void size_slot(FrameSlot& slot, int32_t width, int32_t height);
// The slot holding the last frame drawn, when it is ready or on screen and
// of this size; null otherwise. The pass's own slot is being produced, so
// it is never the answer.
const FrameSlot* last_frame_slot(int32_t width, int32_t height);
// The rows [top, bottom) outside which frame `base` equals the last frame
// drawn, both width x height; false when that is not known (base is too
// old, of another size, or was never drawn).
bool rows_changed_since(int64_t base, int32_t width, int32_t height, int32_t& top, int32_t& bottom);
