#include "runtime/display/frame_production.h"

#include "runtime/lifecycle/shared_flags.h"
#include "runtime/screen/screen.h"

FrameProductionState frame_production;

void produce_frame() {
  // While the program rebuilds the screen pages the pass leaves them alone.
  if (screen_change_pass()) return;
  // The pixels of a frame are drawn by the renderer's frame slots, which
  // the window brings; until then a frame is only counted.
  frame_production.frames_produced.fetch_add(1, std::memory_order_acq_rel);
  int32_t requested = -1;
  shared_flags.autodisplay.compare_exchange_strong(requested, 0, std::memory_order_acq_rel);
}
