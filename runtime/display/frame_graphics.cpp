// Graphics pages: 32-bit pages are copied, palette pages converted through
// their palette. Either is skipped when nothing changed since the frame
// before, unless a new frame was asked for.
#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/display/frame_pass.h"
#include "runtime/display/frame_production.h"
#include "runtime/platform/clock.h"
#include "runtime/screen/image_record.h"
#include "runtime/screen/palettes.h"

namespace {

// The palette a pass converts with. Screen mode 10 keeps indexes into the
// two-phase blink table in entries 4-7; entries 0-3 show the current phase.
std::array<uint32_t, 256> conversion_palette(const ImageRecord& page) {
  std::array<uint32_t, 256> colours{};
  std::memcpy(colours.data(), page.palette ? page.palette : palette_256.data(), sizeof colours);
  if (page.screen_mode == 10) {
    const uint32_t phase = (clock_ms() & 512) != 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t pseudo = std::min<uint32_t>(colours[4 + i], 8);
      colours[i] = 0xFF000000u | mode10_blink_table[phase * 9 + pseudo];
    }
  }
  return colours;
}

bool copy_direct(const ImageRecord& page, PassSlot& pass, bool forced) {
  FrameProductionState& st = frame_production;
  const size_t bytes = size_t(page.width) * page.height * 4;
  if (!forced && st.graphics_valid && st.graphics_direct) {
    const FrameSlot* last = last_frame_slot(page.width, page.height);
    if (last && std::memcmp(last->pixels.get(), page.pixels, bytes) == 0) return false;
  }
  size_slot(pass.slot, page.width, page.height);
  std::memcpy(pass.slot.pixels.get(), page.pixels, bytes);
  st.graphics_direct = true;
  return true;
}

bool convert_indexed(const ImageRecord& page, PassSlot& pass, bool forced) {
  FrameProductionState& st = frame_production;
  const size_t count = size_t(page.width) * page.height;
  const std::array<uint32_t, 256> colours = conversion_palette(page);
  const bool same = st.graphics_valid && !st.graphics_direct && st.previous_pixels.size() == count &&
                    std::memcmp(st.previous_pixels.data(), page.pixels, count) == 0 &&
                    std::memcmp(st.previous_palette.data(), colours.data(), sizeof colours) == 0 &&
                    last_frame_slot(page.width, page.height) != nullptr;
  if (same && !forced) return false;
  st.previous_pixels.assign(page.pixels, page.pixels + count);
  st.previous_palette = colours;
  size_slot(pass.slot, page.width, page.height);
  uint32_t* out = pass.slot.pixels.get();
  for (size_t i = 0; i < count; ++i) out[i] = colours[st.previous_pixels[i]];
  st.graphics_direct = false;
  return true;
}

}  // namespace

bool produce_graphics_frame(ImageRecord& page, PassSlot& pass, bool forced) {
  publish_frame_size(page.width, page.height);
  const bool drawn =
      page.bytes_per_pixel == 4 ? copy_direct(page, pass, forced) : convert_indexed(page, pass, forced);
  if (drawn) {
    pass.changed_top = 0;
    pass.changed_bottom = page.height;
    FrameProductionState& st = frame_production;
    st.graphics_valid = true;
    // The newest frame no longer shows the text cells.
    st.previous_valid = false;
  }
  return drawn;
}
