#include "frontends/web/page_boxes.h"

#include <emscripten/emscripten.h>

#include <atomic>

#include "frontends/web/page_calls.h"
#include "frontends/web/page_wake.h"
#include "runtime/core/shared_flags.h"
#include "runtime/display/cp437.h"

namespace {

// How often a waiting box looks whether the program is ending.
constexpr double give_up_check_ms = 50;

struct PageBoxState {
  // The button the player chose; -1 while the box is open. Written by the
  // page (web_box_answer), read by the waiting thread.
  std::atomic<int32_t> answer{-1};
  std::atomic<uint32_t> wake{0};
};

PageBoxState boxes;

}  // namespace

std::string page_box_text(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n' || (c >= 32 && c < 127))
      out += static_cast<char>(c);
    else if (c != '\r')
      append_utf8(out, cp437_to_unicode[c]);
  }
  return out;
}

int PageBoxes::show(const std::string& text, const std::string& caption, unsigned style) {
  boxes.answer.store(-1, std::memory_order_seq_cst);
  page_show_box(page_box_text(caption).c_str(), page_box_text(text).c_str(), (style & box_yes_no) != 0);
  for (;;) {
    const uint32_t seen = boxes.wake.load(std::memory_order_seq_cst);
    const int32_t answer = boxes.answer.load(std::memory_order_seq_cst);
    if (answer >= 0) return answer;
    if (shutdown_under_way()) {
      page_close_box();
      return box_failed;
    }
    page_wait(boxes.wake, seen, give_up_check_ms);
  }
}

// The page's dialog was answered (browser main thread).
extern "C" EMSCRIPTEN_KEEPALIVE void web_box_answer(int32_t button) {
  boxes.answer.store(button, std::memory_order_seq_cst);
  page_wake_all(boxes.wake);
}
