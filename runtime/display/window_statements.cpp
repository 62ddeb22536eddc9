/*
 * Carries the program's window settings to the display thread and brings reported sizes back. The
 * title travels under title_lock with a changed flag, everything else through the renderer's
 * atomics. With an error pending, the rt_ statements change nothing and the queries return 0.
 * Title and resize store their values first and then wake the front end.
 */
#include "runtime/display/window_statements.h"

#include <mutex>

#include "runtime/core/errors.h"
#include "runtime/core/front_end_wake.h"
#include "runtime/core/shared_flags.h"
#include "runtime/display/renderer_state.h"
#include "runtime/strings/string_descriptor.h"

namespace {

// The title is the one value of this file that is not a single word, so
// its hand-over to the display thread takes a lock of its own.
std::mutex title_lock;
std::string title = "Untitled";
bool title_changed = false;

}  // namespace

void rt_title(const StringDescriptor* text) {
  if (error_pending()) return;
  std::string copy;
  // A null descriptor or null data gives an empty title.
  if (text && text->data) copy.assign(reinterpret_cast<const char*>(text->data), static_cast<size_t>(text->length));
  // The toolkit takes a NUL-terminated title: it ends at the first NUL.
  copy = copy.c_str();
  {
    std::lock_guard<std::mutex> hold(title_lock);
    title = copy;
    title_changed = true;
  }
  wake_front_end();
}

std::string window_title() {
  std::lock_guard<std::mutex> hold(title_lock);
  return title;
}

bool take_new_window_title(std::string& out) {
  std::lock_guard<std::mutex> hold(title_lock);
  if (!title_changed) return false;
  // Clearing the flag and copying under one lock means a title set meanwhile is reported by the
  // next call; of several set in between, only the last is seen.
  title_changed = false;
  out = title;
  return true;
}

void rt_display_rate(double rate) {
  if (error_pending()) return;
  // Written as a negation so that NaN, which fails every comparison, raises the error too.
  if (!(rate >= 1.0)) {
    rt_error(5);
    return;
  }
  if (rate > 200.0) rate = 200.0;
  renderer.display_rate.store(static_cast<float>(rate), std::memory_order_relaxed);
}

void rt_resize(int32_t on_off, int32_t scaling) {
  if (error_pending()) return;
  if ((on_off != 1 && on_off != 2) || scaling < 0 || scaling > 2) {
    rt_error(5);
    return;
  }
  // The sense flips here: allowing the player to resize (1) turns auto_fit off.
  renderer.auto_fit.store(on_off == 1 ? 0 : 1, std::memory_order_relaxed);
  renderer.resize_mode.store(scaling, std::memory_order_relaxed);
  wake_front_end();
}

int32_t rt_resize_event() {
  if (error_pending()) return 0;
  // The flag is cleared even when the answer is 0, so a reshape from a time when resizing was
  // forbidden is not reported after a later query allows it.
  const int32_t flagged = renderer.resize_event.exchange(0, std::memory_order_acq_rel);
  return flagged && renderer.auto_fit.load(std::memory_order_relaxed) == 0 ? -1 : 0;
}

int32_t rt_resize_width() { return error_pending() ? 0 : renderer.reshape_width.load(std::memory_order_relaxed); }
int32_t rt_resize_height() { return error_pending() ? 0 : renderer.reshape_height.load(std::memory_order_relaxed); }
int32_t rt_viewport_width() { return error_pending() ? 0 : renderer.viewport_width.load(std::memory_order_relaxed); }
int32_t rt_viewport_height() { return error_pending() ? 0 : renderer.viewport_height.load(std::memory_order_relaxed); }
