#include "frontends/plain/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// One read takes this much at most: a long line is skipped at the speed of
// the input, while the memory held stays small.
constexpr size_t read_size = 64 * 1024;

bool continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

bool cut_to_line_limit(std::string& text) {
  if (text.size() <= max_line_bytes) return false;
  size_t end = max_line_bytes;
  while (end > 0 && continuation(text[end])) --end;
  text.resize(end);
  return true;
}

// --- bytes to lines ---------------------------------------------------------------------

void LineSplitter::line_ended(bool by_cr) {
  after_cr_ = by_cr;
  unended_ = 0;
}

// One character of the input; true when it completes a line.
bool LineSplitter::add(char32_t c) {
  const bool line_end = c == '\r' || c == '\n';
  if (skipping_) {
    if (!line_end) return false;
    skipping_ = false;
    line_ended(c == '\r');
    return false;
  }
  if (escapes_.take(c) != EscapeSequences::Step::text) return false;
  if (line_end) {
    line_ended(c == '\r');
    return true;
  }
  const size_t before = line_.size();
  append_utf8(line_, printable(c) ? c : replacement_character);
  if (line_.size() <= max_line_bytes) return false;
  // Too long to wait for its end: the start goes now, the rest is skipped.
  line_.resize(before);
  line_cut_ = true;
  skipping_ = true;
  decoder_ = Utf8Decoder();
  escapes_.reset();
  return true;
}

// Past the bytes of a cut line up to its end; returns how many it took.
size_t LineSplitter::skip_rest_of_line(const char* bytes, size_t size) {
  const void* lf = std::memchr(bytes, '\n', size);
  const size_t before_lf = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - bytes) : size;
  const void* cr = std::memchr(bytes, '\r', before_lf);
  const size_t end = cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - bytes) : before_lf;
  unended_ += end;
  if (end == size) return size;
  skipping_ = false;
  line_ended(bytes[end] == '\r');
  return end + 1;
}

size_t LineSplitter::take(const char* bytes, size_t size) {
  size_t at = 0;
  while (at < size && !ready_) {
    if (skipping_) {
      at += skip_rest_of_line(bytes + at, size - at);
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    if (after_cr_) {
      after_cr_ = false;
      if (byte == '\n') continue;
    }
    ++unended_;
    char32_t decoded[2];
    const int n = decoder_.take(byte, decoded);
    for (int i = 0; i < n; ++i) ready_ = add(decoded[i]) || ready_;
  }
  return at;
}

void LineSplitter::finish() {
  char32_t last;
  if (decoder_.finish(last) && add(last)) ready_ = true;
  escapes_.reset();
  if (!skipping_ && !line_.empty()) ready_ = true;
  skipping_ = false;
  after_cr_ = false;
}

std::string LineSplitter::take_line() {
  // A copy: the buffer stays for the next line, which grows in it.
  std::string line = line_;
  line_.clear();
  cut_ = line_cut_;
  line_cut_ = false;
  ready_ = false;
  return line;
}

// --- lines from the descriptor ------------------------------------------------------------

bool LineReader::take_buffered(std::string& line) {
  if (gave_up_) return false;
  head_ += splitter_.take(buffer_.data() + head_, buffer_.size() - head_);
  if (splitter_.line_ready()) {
    line = splitter_.take_line();
    return true;
  }
  if (splitter_.unended() > max_unended_bytes) at_end_ = gave_up_ = true;
  return false;
}

void LineReader::read_more(int interrupt_fd, bool& interrupted) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {interrupt_fd, POLLIN, 0}};
  const int ready = poll(fds, interrupt_fd >= 0 ? 2 : 1, -1);
  if (ready < 0) {
    if (errno != EINTR) at_end_ = true;
    return;
  }
  if (interrupt_fd >= 0 && (fds[1].revents & POLLIN)) {
    interrupted = true;
    return;
  }
  if (fds[0].revents == 0) return;
  // The splitter has taken everything before: what is left is nothing.
  buffer_.erase(0, head_);
  head_ = 0;
  const size_t kept = buffer_.size();
  buffer_.resize(kept + read_size);
  // Only what one read returns: a line that is complete is handed out
  // before more input is asked for.
  const ssize_t n = read(fd_, buffer_.data() + kept, read_size);
  buffer_.resize(kept + static_cast<size_t>(std::max<ssize_t>(n, 0)));
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) at_end_ = true;
}

LineReader::Result LineReader::next(std::string& line, int interrupt_fd) {
  for (;;) {
    if (take_buffered(line)) return Result::line;
    if (at_end_) {
      if (!finished_ && !gave_up_) {
        finished_ = true;
        splitter_.finish();
        if (splitter_.line_ready()) {
          line = splitter_.take_line();
          return Result::line;
        }
      }
      return Result::end;
    }
    bool interrupted = false;
    read_more(interrupt_fd, interrupted);
    if (interrupted) return Result::interrupted;
  }
}
