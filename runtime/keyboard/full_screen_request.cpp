#include "runtime/keyboard/full_screen_request.h"

FullScreenState full_screen_state;

void full_screen_cycle() {
  FullScreenState& s = full_screen_state;
  const int32_t current = s.full_screen.load(std::memory_order_acquire);
  const int32_t pending = s.full_screen_request.load(std::memory_order_acquire);
  int32_t req = pending >= 0 ? pending : current;
  const int32_t smooth = s.full_screen_smooth.load(std::memory_order_relaxed);
  if (req == 2 && smooth == 1) {
    // Leaving full screen keeps the smoothing setting; the next press
    // starts the walk again at plain stretched.
    req = 0;
  } else if (smooth == 0 && req != 0) {
    s.full_screen_smooth.store(1, std::memory_order_relaxed);
  } else {
    ++req;
    s.full_screen_smooth.store(0, std::memory_order_relaxed);
  }
  // A walk that comes back to the current mode before the renderer acted
  // withdraws the request still pending, or the renderer would apply it.
  s.full_screen_request.store(req != current ? req : -1, std::memory_order_release);
  s.force_new_frame.store(1, std::memory_order_release);
}
