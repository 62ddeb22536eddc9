#pragma once
// Lines from a file descriptor, one at a time, read only when asked for:
// lines that arrive early wait in the descriptor (or in this buffer) for
// their turn. A second descriptor can interrupt the wait.
//
// A line is text whatever the input held: valid UTF-8 (a byte that is not
// becomes U+FFFD, as does a control character), at most max_line_bytes long
// (the rest of a longer line is read and dropped). Each byte is looked at
// once, and the memory held stays below one read plus one line.
#include <cstddef>
#include <cstdint>
#include <string>

class LineReader {
 public:
  // Over three rows of the screen: far more than any command the game
  // knows. The game takes one key of a command per pass, 30 a second, so a
  // longer line would hold up play and scroll its own prompt off the page.
  static constexpr size_t max_line_bytes = 256;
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
  bool last_line_cut() const { return cut_; }
  // The input ended because it ran past max_unended_bytes with no line end.
  bool gave_up_on_input() const { return gave_up_; }

 private:
  bool take_buffered(std::string& line);
  bool drop_rest_of_line();
  void hand_out(std::string& line, size_t length, size_t consumed);

  int fd_;
  std::string buffer_;    // bytes read and not yet handed out start at head_
  size_t head_ = 0;
  size_t scanned_ = 0;    // bytes after head_ already searched for a line end
  bool at_end_ = false;
  bool dropping_ = false;  // the rest of a cut line is being skipped
  uint64_t unended_ = 0;   // bytes since the last line end
  bool cut_ = false;
  bool gave_up_ = false;
};

// The bytes as valid UTF-8 text: each ill-formed sequence (its longest
// valid start, or one byte) and each control character becomes U+FFFD.
std::string text_of_bytes(const std::string& bytes);
