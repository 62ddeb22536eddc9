// Lines from standard input as the plain front end reads them: text
// whatever the bytes, a line cut at its limit, and an input with no line
// ends taken as ended.
#include "frontends/plain/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

TEST(LineText, IllFormedBytesAndControlsBecomeTheReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"look", "look"},
      {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x94\x8D", "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x94\x8D"},  // é → 🔍
      {"/qu\xE9it", "/qu" + fffd + "it"},              // Latin-1
      {"\xC3", fffd},                                  // cut short
      {"\xE2\x86", fffd},                              // cut short: one replacement for the start
      {"\xC0\xAF", fffd + fffd},                       // overlong "/"
      {"\xE0\x80\xAF", fffd + fffd + fffd},            // overlong, three bytes
      {"\xED\xA0\x80", fffd + fffd + fffd},            // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
      {"\x80x\xBF", fffd + "x" + fffd},                // stray continuation bytes
      {"a\x1B[31mb\tc\x7F", "a" + fffd + "[31mb" + fffd + "c" + fffd},  // no escape sequence survives
      {"\xC2\x9B" "31m", fffd + "31m"},                // nor a C1 control
  };
  for (const auto& c : cases) EXPECT_EQ(text_of_bytes(c.bytes), c.text) << c.bytes;
}

// A pipe with `input` written into it from a thread (it may be more than
// the pipe holds) and then closed.
class FedPipe {
 public:
  explicit FedPipe(std::string input) {
    if (pipe(fds_) != 0) return;
    writer_ = std::thread([this, input = std::move(input)] {
      size_t done = 0;
      while (done < input.size()) {
        const ssize_t n = write(fds_[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fds_[1]);
    });
  }
  ~FedPipe() {
    close(fds_[0]);
    writer_.join();
  }
  int read_end() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
  std::thread writer_;
};

TEST(LineReaderTest, LinesComeOneAtATimeWithTheirEndsAndCarriageReturnsRemoved) {
  FedPipe input("look\r\n\nsouth\nno end");
  LineReader reader(input.read_end());
  std::string line;
  for (const char* expected : {"look", "", "south", "no end"}) {
    ASSERT_EQ(reader.next(line, -1), LineReader::Result::line);
    EXPECT_EQ(line, expected);
    EXPECT_FALSE(reader.last_line_cut());
  }
  EXPECT_EQ(reader.next(line, -1), LineReader::Result::end);
  EXPECT_FALSE(reader.gave_up_on_input());
}

// Longer than a line may be, by a little and by far: the start is read,
// the rest dropped to the line's end, and the next line is whole.
TEST(LineReaderTest, ALongLineIsCutAndTheNextLineIsWhole) {
  for (size_t length : {LineReader::max_line_bytes, LineReader::max_line_bytes + 1, size_t{64} << 20}) {
    SCOPED_TRACE(length);
    FedPipe input(std::string(length, 'a') + "\nlook\n");
    LineReader reader(input.read_end());
    std::string line;
    ASSERT_EQ(reader.next(line, -1), LineReader::Result::line);
    EXPECT_EQ(line, std::string(std::min(length, LineReader::max_line_bytes), 'a'));
    EXPECT_EQ(reader.last_line_cut(), length > LineReader::max_line_bytes);
    ASSERT_EQ(reader.next(line, -1), LineReader::Result::line);
    EXPECT_EQ(line, "look");
    EXPECT_FALSE(reader.last_line_cut());
    EXPECT_EQ(reader.next(line, -1), LineReader::Result::end);
  }
}

// /dev/zero: a first line cut at the limit, then the end of the input once
// it has run on past the limit with no line end.
TEST(LineReaderTest, AnInputWithNoLineEndsIsTakenAsEnded) {
  const int zero = open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(zero, 0);
  LineReader reader(zero);
  std::string line;
  ASSERT_EQ(reader.next(line, -1), LineReader::Result::line);
  EXPECT_TRUE(reader.last_line_cut());
  EXPECT_EQ(reader.next(line, -1), LineReader::Result::end);
  EXPECT_TRUE(reader.gave_up_on_input());
  close(zero);
}

TEST(LineReaderTest, TheInterruptDescriptorEndsTheWait) {
  int input[2], interrupt[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(interrupt), 0);
  LineReader reader(input[0]);
  ASSERT_EQ(write(input[1], "half a li", 9), 9);
  ASSERT_EQ(write(interrupt[1], "x", 1), 1);
  std::string line;
  EXPECT_EQ(reader.next(line, interrupt[0]), LineReader::Result::interrupted);
  char drained;
  ASSERT_EQ(read(interrupt[0], &drained, 1), 1);
  ASSERT_EQ(write(input[1], "ne\n", 3), 3);
  EXPECT_EQ(reader.next(line, interrupt[0]), LineReader::Result::line);
  EXPECT_EQ(line, "half a line");
  for (int fd : {input[0], input[1], interrupt[0], interrupt[1]}) close(fd);
}

}  // namespace
