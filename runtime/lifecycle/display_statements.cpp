/*
 * Switches between automatic and manual frames through the autodisplay flag shared with the
 * control thread: 1 is automatic, 0 is manual, and -1 asks for a last automatic frame.
 */
#include "runtime/lifecycle/display_statements.h"

#include "runtime/core/shared_flags.h"
#include "runtime/display/frame_production.h"
#include "runtime/lifecycle/program_thread.h"
#include "runtime/platform/clock.h"

void rt_autodisplay() {
  if (error_pending()) return;
  shared_flags.autodisplay.store(1, std::memory_order_release);
}

void rt_display() {
  if (error_pending()) return;
  if (shared_flags.autodisplay.load(std::memory_order_acquire) == 0) {
    produce_frame();
    return;
  }
  // The program thread then waits for 0 instead of producing this frame itself.
  shared_flags.autodisplay.store(-1, std::memory_order_release);
  while (shared_flags.autodisplay.load(std::memory_order_acquire) != 0) {
    // Shutdown stops frame production; waiting on would never end.
    if (shared_flags.closing.load(std::memory_order_acquire)) park_program_thread();
    sleep_ms(1);
  }
}
