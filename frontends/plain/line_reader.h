#pragma once
// Lines from a file descriptor (a pipe, a file, a terminal without line
// editing), one at a time, read only when asked for: lines that arrive
// early wait in the descriptor (or in this buffer) for their turn. A second
// descriptor can interrupt the wait.
//
// A line ends at CR, LF or CRLF, the CRLF counted once even when a read
// falls between the two. A line is text whatever the input held: valid
// UTF-8 (an ill-formed sequence becomes U+FFFD, as does a control
// character), no escape sequence (a cursor key pressed in a terminal's own
// line editing leaves nothing behind), at most max_line_bytes long (the
// rest of a longer line is read and dropped). The memory held stays below
// one read plus one line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frontends/plain/input_text.h"

// Over three rows of the screen: far more than any command the game
// knows. The game takes one key of a command per pass, 30 a second, so a
// longer line would hold up play and scroll its own prompt off the page.
constexpr size_t max_line_bytes = 256;

// Cuts `text` (valid UTF-8) to max_line_bytes at a character's start; true
// if it was longer.
bool cut_to_line_limit(std::string& text);

// Bytes to lines as they arrive: what carries over from one read to the
// next (half a character, half an escape sequence, a CR whose LF may come).
class LineSplitter {
 public:
  // Takes bytes from the front of `bytes` up to the end of the first line
  // that is complete among them; returns how many it took. A line is
  // complete at its end, or as soon as it grows past the limit (its rest
  // is then skipped).
  size_t take(const char* bytes, size_t size);
  // The input ended: the line under way is complete if it holds any text.
  void finish();

  bool line_ready() const { return ready_; }
  // The complete line; the next one starts empty.
  std::string take_line();
  // The line last taken was longer than max_line_bytes and was cut.
  bool cut() const { return cut_; }
  // Bytes since the last line end (or since the start).
  uint64_t unended() const { return unended_; }

 private:
  bool add(char32_t c);
  void line_ended(bool by_cr);
  size_t skip_rest_of_line(const char* bytes, size_t size);

  Utf8Decoder decoder_;
  EscapeSequences escapes_;
  std::string line_;
  bool ready_ = false;
  bool cut_ = false;
  bool line_cut_ = false;      // the line under way was cut
  bool skipping_ = false;      // the rest of a cut line is being skipped
  bool after_cr_ = false;      // the last line ended at a CR: an LF next belongs to it
  uint64_t unended_ = 0;
};

class LineReader {
 public:
  // An input that runs on this far with no line end is not lines of text
  // (/dev/zero, say): its end is taken as the end of the input.
  static constexpr uint64_t max_unended_bytes = uint64_t{256} << 20;

  explicit LineReader(int fd) : fd_(fd) {}

  enum class Result { line, end, interrupted };
  // The next line without its line end. `end` at the end of the input (a
  // last line without a line end is still a line first); `interrupted`
  // when `interrupt_fd` became readable first (the caller drains it).
  Result next(std::string& line, int interrupt_fd);

  // The last line handed out was longer than max_line_bytes and was cut.
  bool last_line_cut() const { return splitter_.cut(); }
  // The input ended because it ran past max_unended_bytes with no line end.
  bool gave_up_on_input() const { return gave_up_; }

 private:
  bool take_buffered(std::string& line);
  void read_more(int interrupt_fd, bool& interrupted);

  int fd_;
  std::string buffer_;  // bytes read and not yet looked at start at head_
  size_t head_ = 0;
  LineSplitter splitter_;
  bool at_end_ = false;
  bool finished_ = false;  // the splitter was told of the end
  bool gave_up_ = false;
};
