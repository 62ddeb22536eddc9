/*
 * Passes message boxes to a replaceable backend, one at a time, with the terminal as the default.
 * The lock is held until the backend answers, so a backend must not call show_message_box from its
 * own show.
 */
#include "runtime/platform/message_box.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>

namespace {

TerminalMessageBox terminal_backend;
std::atomic<MessageBoxBackend*> current_backend{&terminal_backend};
// Two threads may raise boxes at once; they are shown one after the other.
std::mutex box_mutex;

}  // namespace

int show_message_box(const std::string& text, const std::string& caption, unsigned style) {
  std::lock_guard<std::mutex> hold(box_mutex);
  return current_backend.load(std::memory_order_acquire)->show(text, caption, style);
}

void set_message_box_backend(MessageBoxBackend* backend) {
  current_backend.store(backend ? backend : &terminal_backend, std::memory_order_release);
}

int TerminalMessageBox::show(const std::string& text, const std::string& caption, unsigned style) {
  std::fprintf(stderr, "\n[%s]\n%s\n", caption.c_str(), text.c_str());
  if ((style & box_yes_no) == 0) {
    std::fflush(stderr);
    return button_ok;
  }
  // The question goes to the controlling terminal, so redirected standard streams cannot answer
  // it.
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (tty == nullptr) return box_failed;
  int answer = box_failed;
  // Only a line's first character counts: "yes" answers y, while a blank line asks again. End of
  // input leaves box_failed.
  while (answer == box_failed) {
    std::fputs("[y/n] ", tty);
    std::fflush(tty);
    int c = std::fgetc(tty);
    if (c == EOF) break;
    if (std::tolower(c) == 'y') answer = button_yes;
    if (std::tolower(c) == 'n') answer = button_no;
    while (c != '\n' && c != EOF) c = std::fgetc(tty);
  }
  std::fclose(tty);
  return answer;
}
