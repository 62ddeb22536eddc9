#include "runtime/core/message_box.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "runtime/core/shared_flags.h"
#include "runtime/platform/tty_question.h"

namespace {

ConsoleMessageBox console_backend;
std::atomic<MessageBoxBackend*> current_backend{&console_backend};
// Two threads may raise boxes at once; they are shown one after the other.
std::mutex box_mutex;

}  // namespace

int show_message_box(const std::string& text, const std::string& caption, unsigned style) {
  std::lock_guard<std::mutex> hold(box_mutex);
  // A box that comes up once the program is ending (or that waited for
  // another box meanwhile) would only hold up the end.
  if (shutdown_under_way()) return box_failed;
  return current_backend.load(std::memory_order_acquire)->show(text, caption, style);
}

void set_message_box_backend(MessageBoxBackend* backend) {
  current_backend.store(backend ? backend : &console_backend, std::memory_order_release);
}

int ConsoleMessageBox::show(const std::string& text, const std::string& caption, unsigned style) {
  std::fprintf(stderr, "\n[%s]\n%s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if ((style & box_yes_no) == 0) return button_ok;
  switch (ask_tty_yes_no("[y/n] ", shutdown_under_way)) {
    case TtyReply::yes: return button_yes;
    case TtyReply::no: return button_no;
    case TtyReply::unavailable: break;
  }
  return box_failed;
}
