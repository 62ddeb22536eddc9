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

constexpr const char* replacement = "\xEF\xBF\xBD";  // U+FFFD

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at`, or 0; `valid_start`
// is how many of its bytes could begin one (the part replaced as a whole).
size_t sequence_length(const std::string& s, size_t at, size_t& valid_start) {
  const auto lead = static_cast<unsigned char>(s[at]);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  }
  valid_start = 1;
  if (length == 0) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (at + i >= s.size()) return 0;
    const auto c = static_cast<unsigned char>(s[at + i]);
    if (i == 1 ? (c < low || c > high) : !continuation(c)) return 0;
    valid_start = i + 1;
  }
  return length;
}

}  // namespace

std::string text_of_bytes(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F)
        text += replacement;
      else
        text += static_cast<char>(c);
      ++at;
      continue;
    }
    size_t valid_start = 1;
    const size_t length = sequence_length(bytes, at, valid_start);
    if (length == 0) {
      text += replacement;
      at += valid_start;
      continue;
    }
    // C1 controls (U+0080 to U+009F) are controls too.
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) < 0xA0)
      text += replacement;
    else
      text.append(bytes, at, length);
    at += length;
  }
  return text;
}

void LineReader::hand_out(std::string& line, size_t length, size_t consumed) {
  if (length > 0 && length == consumed - 1 && buffer_[head_ + length - 1] == '\r') --length;
  line = text_of_bytes(buffer_.substr(head_, length));
  head_ += consumed;
  scanned_ = 0;
}

// Skips what is left of a cut line; true once its end is reached.
bool LineReader::drop_rest_of_line() {
  const char* start = buffer_.data() + head_;
  const size_t available = buffer_.size() - head_;
  if (const void* end = std::memchr(start, '\n', available)) {
    head_ += static_cast<size_t>(static_cast<const char*>(end) - start) + 1;
    dropping_ = false;
    return true;
  }
  head_ = buffer_.size();
  unended_ += available;
  if (unended_ > max_unended_bytes) {
    at_end_ = true;
    gave_up_ = true;
  }
  return false;
}

bool LineReader::take_buffered(std::string& line) {
  if (dropping_ && !drop_rest_of_line()) return false;
  const char* start = buffer_.data() + head_;
  const size_t available = buffer_.size() - head_;
  if (const void* end = std::memchr(start + scanned_, '\n', available - scanned_)) {
    const auto length = static_cast<size_t>(static_cast<const char*>(end) - start);
    cut_ = length > max_line_bytes;
    hand_out(line, std::min(length, max_line_bytes), length + 1);
    return true;
  }
  scanned_ = available;
  if (available > max_line_bytes) {
    // Too long to wait for its end: the start goes now, the rest is skipped.
    cut_ = true;
    dropping_ = true;
    unended_ = available;
    hand_out(line, max_line_bytes, available);
    return true;
  }
  if (at_end_ && available > 0) {
    cut_ = false;
    hand_out(line, available, available);
    return true;
  }
  return false;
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
    // What is left is part of one line, shorter than a line may be: moving
    // it to the front before each read costs little.
    buffer_.erase(0, head_);
    head_ = 0;
    const size_t kept = buffer_.size();
    buffer_.resize(kept + read_size);
    // Only what one read returns: a line that is complete is handed out
    // before more input is asked for.
    const ssize_t n = read(fd_, buffer_.data() + kept, read_size);
    buffer_.resize(kept + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) at_end_ = true;
  }
}
