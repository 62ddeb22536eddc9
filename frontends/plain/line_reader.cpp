#include "frontends/plain/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

bool LineReader::take_buffered(std::string& line) {
  const size_t end = buffer_.find('\n');
  if (end == std::string::npos) {
    if (!at_end_ || buffer_.empty()) return false;
    line = buffer_;
    buffer_.clear();
    return true;
  }
  line = buffer_.substr(0, end);
  buffer_.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

LineReader::Result LineReader::next(std::string& line, int interrupt_fd) {
  for (;;) {
    if (take_buffered(line)) return Result::line;
    if (at_end_) return Result::end;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {interrupt_fd, POLLIN, 0}};
    const int ready = poll(fds, interrupt_fd >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      at_end_ = true;
      continue;
    }
    if (interrupt_fd >= 0 && (fds[1].revents & POLLIN)) return Result::interrupted;
    if (fds[0].revents == 0) continue;
    // Only what one read returns: a line that is complete is handed out
    // before more input is asked for.
    char chunk[4096];
    const ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0)
      at_end_ = true;
    else
      buffer_.append(chunk, static_cast<size_t>(n));
  }
}
