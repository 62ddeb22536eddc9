/*
 * Opens the terminal for one question, then alternates a short poll with a read until an answer or
 * a way out ends the loop. Each exit from the loop reaches the single close, with the reply still
 * unavailable unless a y or n was read.
 */
#include "runtime/platform/tty_question.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>

namespace {

constexpr int give_up_slice_ms = 50;

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A failed write drops the rest of the prompt, but the question still waits for its answer.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

TtyReply ask_tty_yes_no(const std::string& prompt, bool (*give_up)()) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return TtyReply::unavailable;
  TtyReply reply = TtyReply::unavailable;
  bool line_start = true, asked = false;
  for (bool done = false; !done;) {
    if (!asked) {
      write_all(fd, prompt);
      asked = true;
    }
    if (give_up && give_up()) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, give_up_slice_ms);
    if (ready == 0) continue;
    if (ready < 0 || (p.revents & POLLIN) == 0) break;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && !done; ++i) {
      const char c = buffer[i];
      // Only the first character of a line answers; the rest is skipped.
      if (line_start) {
        const int lower = std::tolower(static_cast<unsigned char>(c));
        if (lower == 'y' || lower == 'n') {
          reply = lower == 'y' ? TtyReply::yes : TtyReply::no;
          done = true;
        }
      }
      // This state outlives one read, so a line may arrive in pieces. In "maybe" the m clears it
      // and the later y is skipped; the newline sets it again and has the prompt repeated.
      line_start = c == '\n';
      if (line_start) asked = false;
    }
  }
  close(fd);
  return reply;
}
