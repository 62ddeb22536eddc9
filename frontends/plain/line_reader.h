#pragma once
// Lines from a file descriptor, one at a time, read only when asked for:
// lines that arrive early wait in the descriptor (or in this buffer) for
// their turn. A second descriptor can interrupt the wait.
#include <string>

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  enum class Result { line, end, interrupted };
  // The next line without its line end. `end` at the end of the input (a
  // last line without a line end is still a line first); `interrupted`
  // when `interrupt_fd` became readable first (the caller drains it).
  Result next(std::string& line, int interrupt_fd);

 private:
  bool take_buffered(std::string& line);

  int fd_;
  std::string buffer_;
  bool at_end_ = false;
};
