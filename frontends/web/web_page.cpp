#include "frontends/web/web_page.h"

#include <emscripten/emscripten.h>

#include <atomic>
#include <string>
#include <vector>

#include "frontends/web/page_boxes.h"
#include "frontends/web/page_calls.h"
#include "frontends/web/page_frame.h"
#include "frontends/web/page_key_queue.h"
#include "frontends/web/page_keys.h"
#include "frontends/web/page_log.h"
#include "frontends/web/page_wake.h"
#include "runtime/core/front_end_wake.h"
#include "runtime/core/key_state.h"
#include "runtime/display/frame_production.h"
#include "runtime/display/frame_slots.h"
#include "runtime/display/renderer_state.h"
#include "runtime/display/window_statements.h"
#include "runtime/keyboard/full_screen_request.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"

namespace {

// Lock bits as the page reports them.
constexpr int32_t lock_caps = 1, lock_num = 2, lock_scroll = 4;

struct WebPage {
  // Bumped by every call from the page; the front end sleeps on it.
  std::atomic<uint32_t> wake{0};
  PageKeyQueue keys;
  // The frame handed to the page; from then until the page has copied it
  // the RGBA buffer is the page's.
  FrameHandover frame;
  // 1 when the page waits on the handover itself (Atomics.waitAsync), so
  // that a frame needs no call into the page; 0 when each is handed over
  // through page_show_frame.
  std::atomic<int32_t> page_waits_for_frames{0};
  // Caps, Num and Scroll Lock as the page's last key event saw them.
  std::atomic<int32_t> locks{0};
  // 0 while the page is hidden (a background tab, a minimised window):
  // nothing is sent to a canvas nobody sees, and the newest frame goes once
  // it shows again.
  std::atomic<int32_t> visible{1};
  // 1 while the page shows its text view in place of the canvas: no frames
  // either, and the clock as a line of text.
  std::atomic<int32_t> text_view{0};
  // 1 from the "Time left" control's press until the front end answers it.
  std::atomic<int32_t> time_asked{0};
  // 1 when the page wants the clock line sent at once, whatever it was.
  std::atomic<int32_t> clock_wanted{0};

  // The front end's thread only.
  std::vector<uint8_t> rgba;
  CanvasContent canvas;
  std::string clock_line;    // as last sent; empty while none shows
  int64_t clock_look_ms = 0;  // clock_ms of the clock line's next look
};

WebPage page;
PageBoxes page_boxes;

class PageKeyStates : public KeyStateSource {
 public:
  bool lock_on(LockKey key) override {
    const int32_t bits = page.locks.load(std::memory_order_acquire);
    switch (key) {
      case LockKey::caps: return (bits & lock_caps) != 0;
      case LockKey::num: return (bits & lock_num) != 0;
      case LockKey::scroll: return (bits & lock_scroll) != 0;
    }
    return false;
  }
  // The page learns of a held key only when it is pressed, which key
  // intake then hears about itself.
  bool held(HeldKey) override { return false; }
};

PageKeyStates page_key_states;

// The key-event queue drops its oldest entry when full; a paste longer than
// it holds stays in the ring (and then in the page) until the program has
// read enough, and loses nothing. Some room is left for the lock keys that
// the control thread's sync may push meanwhile.
constexpr uint32_t key_event_room_kept = 64;

bool key_event_queue_has_room() {
  return key_events_waiting() + key_event_room_kept < KeyEventQueue::slots - 1;
}

void take_keys() {
  PageKeyEvent event;
  while (key_event_queue_has_room() && page_key_take(page.keys, event)) {
    if (event.down)
      key_down(event.code);
    else
      key_up(event.code);
  }
}

// The page itself switches full screen on Alt+Enter (a browser grants it
// only inside the key's own handler); key intake's request is taken here so
// that its cycle goes on as in the window.
void take_full_screen_request() {
  const int32_t request = full_screen_state.full_screen_request.exchange(-1, std::memory_order_acq_rel);
  if (request >= 0) full_screen_state.full_screen.store(request, std::memory_order_release);
}

void take_title() {
  std::string title;
  if (take_new_window_title(title)) page_set_title(title.c_str());
}

// The renderer's cost counters, which measurements and tests read: a whole
// frame counts as a swap, a band of rows as a row present.
void count_present(RowRange rows, int32_t height) {
  renderer.uploads.fetch_add(1, std::memory_order_relaxed);
  if (rows.top == 0 && rows.bottom == height) {
    renderer.swaps.fetch_add(1, std::memory_order_relaxed);
  } else {
    renderer.row_presents.fetch_add(1, std::memory_order_relaxed);
    renderer.presented_rows.fetch_add(static_cast<uint64_t>(rows.bottom - rows.top), std::memory_order_relaxed);
  }
}

// A call into the page cost the page's thread about 1.5 ms a frame, ten
// times the copy: it spun on the lock of the queue of calls, which the
// handing thread holds while it posts its message. Where the page waits on
// the handover word itself, a frame only wakes it.
void hand_over(const FramePick& pick, RowRange rows) {
  FrameHandover& frame = page.frame;
  frame.rgba = static_cast<int32_t>(reinterpret_cast<uintptr_t>(page.rgba.data()));
  frame.width = pick.width;
  frame.height = pick.height;
  frame.top = rows.top;
  frame.bottom = rows.bottom;
  frame.in_page.store(1, std::memory_order_seq_cst);
  if (page.page_waits_for_frames.load(std::memory_order_acquire) != 0)
    page_notify(frame.in_page);
  else
    page_show_frame(page.rgba.data(), pick.width, pick.height, rows.top, rows.bottom);
}

bool canvas_seen() {
  return page.visible.load(std::memory_order_acquire) != 0 && page.text_view.load(std::memory_order_acquire) == 0;
}

void present_new_frame() {
  if (!canvas_seen()) return;
  if (page.frame.in_page.load(std::memory_order_acquire) != 0) return;
  const FramePick pick = pick_frame_for_display();
  if (pick.slot < 0 || !pick.is_new) return;
  RowRange rows = rows_to_send(pick, page.canvas);
  const size_t bytes = static_cast<size_t>(pick.width) * static_cast<size_t>(pick.height) * 4;
  if (page.rgba.size() != bytes) {
    page.rgba.assign(bytes, 0);
    rows = {0, pick.height};
  }
  page.canvas = {pick.order, pick.width, pick.height};
  if (rows.top >= rows.bottom) return;
  copy_rows_as_rgba(pick.pixels, pick.width, rows, page.rgba.data());
  count_present(rows, pick.height);
  hand_over(pick, rows);
}

// The answer is worked out on this thread rather than on the page's, which
// must never wait.
void answer_time_left() {
  if (page.time_asked.exchange(0, std::memory_order_acq_rel) != 0) send_time_left();
}

// The clock line is looked at a few times a second and sent when its
// minutes and seconds change: once a second, a little after the game's own
// clock turns.
constexpr int64_t clock_look_interval_ms = 250;

// Milliseconds until the clock line's next look, or -1 while none shows.
int64_t update_clock_line() {
  const bool shown = page.visible.load(std::memory_order_acquire) != 0 &&
                     page.text_view.load(std::memory_order_acquire) != 0 && page_log_at_command_input();
  if (!shown) {
    page.clock_line.clear();
    return -1;
  }
  const int64_t now = clock_ms();
  if (page.clock_wanted.exchange(0, std::memory_order_acq_rel) != 0) {
    page.clock_line.clear();
    page.clock_look_ms = now;
  }
  if (now >= page.clock_look_ms) {
    send_clock_line(page.clock_line);
    page.clock_look_ms = now + clock_look_interval_ms;
  }
  return page.clock_look_ms - now;
}

// The runtime's wake-up (a frame made ready, a window request, the end of a
// pause) bumps the same word as the page's calls.
void wake_web_page() { page_wake_all(page.wake); }

// The front end sleeps until something wakes it; this long at most, for
// nothing in particular.
constexpr double idle_look_ms = 1000;

[[noreturn]] void run_web_page() {
  // The program's own title only: the window's start-up one is no name
  // for a page.
  std::string ignored;
  take_new_window_title(ignored);
  for (;;) {
    const uint32_t seen = page.wake.load(std::memory_order_seq_cst);
    take_keys();
    take_full_screen_request();
    take_title();
    answer_time_left();
    present_new_frame();
    const int64_t clock_due = update_clock_line();
    page_wait(page.wake, seen, clock_due < 0 ? idle_look_ms : static_cast<double>(clock_due));
  }
}

// The last of the exit observers (use_web_page is called after any other
// is added). In a WebAssembly thread _exit only hands the exit over to the
// page's thread and returns, into code that must not go on; so the page is
// told, it ends every worker, and this thread stops here.
void on_process_exit(int code) {
  page_game_ended(code);
  page_end_threads();
  emscripten_exit_with_live_runtime();
}

}  // namespace

void use_web_page(RuntimeOptions& options) {
  set_front_end_wake(wake_web_page);
  set_message_box_backend(&page_boxes);
  set_key_state_source(&page_key_states);
  add_exit_observer(on_process_exit);
  use_page_log();
  options.front_end = run_web_page;
}

// --- Called by the page, on the browser's main thread ------------------------
// None of these may wait: they only store atomics and wake the front end.

extern "C" {

// The intake code of a page key (modifiers: page_ctrl | page_shift |
// page_alt), 0 when the game does not take it.
EMSCRIPTEN_KEEPALIVE int32_t web_key_code(const char* key, const char* code, int32_t modifiers) {
  return page_key_code({key, code, (modifiers & page_ctrl) != 0, (modifiers & page_shift) != 0,
                        (modifiers & page_alt) != 0});
}

// 1 when the ring took the key, 0 when it is full: the page then holds the
// key and those after it, and tries again.
EMSCRIPTEN_KEEPALIVE int32_t web_key_event(int32_t code, int32_t down) {
  if (!page_key_put(page.keys, {code, down != 0})) return 0;
  page_wake_all(page.wake);
  return 1;
}

EMSCRIPTEN_KEEPALIVE void web_lock_states(int32_t bits) { page.locks.store(bits, std::memory_order_release); }

namespace {

// Frames nobody sees are not drawn at all.
void tell_frame_production() {
  frame_production.unwatched.store(canvas_seen() ? 0 : 1, std::memory_order_release);
  page_wake_all(page.wake);
}

}  // namespace

// The page was shown (1) or hidden (0).
EMSCRIPTEN_KEEPALIVE void web_page_visible(int32_t visible) {
  page.visible.store(visible != 0 ? 1 : 0, std::memory_order_release);
  tell_frame_production();
}

// The page shows its text view (1) or the canvas (0).
EMSCRIPTEN_KEEPALIVE void web_text_view(int32_t text_view) {
  page.text_view.store(text_view != 0 ? 1 : 0, std::memory_order_release);
  tell_frame_production();
}

// The player pressed the "Time left" control.
EMSCRIPTEN_KEEPALIVE void web_time_left_asked() {
  page.time_asked.store(1, std::memory_order_release);
  page_wake_all(page.wake);
}

// The page has begun to show a command input in its text view and wants the
// clock line now (one sent before it knew would have been dropped).
EMSCRIPTEN_KEEPALIVE void web_clock_wanted() {
  page.clock_wanted.store(1, std::memory_order_release);
  page_wake_all(page.wake);
}

// The page waits for frames on the handover itself from now on; the
// handover's address.
EMSCRIPTEN_KEEPALIVE int32_t web_wait_for_frames() {
  page.page_waits_for_frames.store(1, std::memory_order_release);
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&page.frame));
}

// The page has copied the frame it was handed.
EMSCRIPTEN_KEEPALIVE void web_frame_shown() {
  page.frame.in_page.store(0, std::memory_order_release);
  page_wake_all(page.wake);
}

}
