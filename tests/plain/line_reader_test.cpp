// Lines from standard input as the plain front end reads them: text
// whatever the bytes, CR, LF and CRLF as line ends, no escape sequence left
// behind, a line cut at its limit, and an input with no line ends taken as
// ended.
#include "frontends/plain/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string fffd = "\xEF\xBF\xBD";

std::string repeated(const std::string& s, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += s;
  return out;
}

TEST(LineText, IllFormedBytesAndControlsBecomeTheReplacementCharacterAndSequencesGo) {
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
      {"a\x1B[31mb\tc\x7F", "ab" + fffd + "c" + fffd},  // the sequence goes whole, the controls are replaced
      {"\xC2\x9B" "31mx\xC2\x85", "x" + fffd},         // a CSI in its 8-bit form, a C1 control
      {"\xE2\x1B[D", fffd},                            // a sequence breaks a character off
  };
  for (const auto& c : cases) EXPECT_EQ(text_of_bytes(c.bytes), c.text) << c.bytes;
}

// Bytes and the lines they make. `cut` is the index of the line cut at the
// limit, if any.
struct LinesCase {
  const char* what;
  std::string input;
  std::vector<std::string> lines;
  int cut = -1;
};

const std::vector<LinesCase>& lines_cases() {
  static const std::vector<LinesCase> cases = {
      {"LF", "look\nsouth\n", {"look", "south"}},
      {"CR alone", "\r\rlook\r", {"", "", "look"}},
      {"CRLF counted once", "look\r\n\r\nsouth\r\n", {"look", "", "south"}},
      {"CR, LF and CRLF mixed", "a\rb\nc\r\nd\n\re", {"a", "b", "c", "d", "", "e"}},
      {"LF then CR is two ends", "a\n\rb\n", {"a", "", "b"}},
      {"a last line without an end", "look\nno end", {"look", "no end"}},
      {"cursor keys in a terminal's own line editing", "\x1b[Dlo\x1b[Cok\x1bOA\x1bOH\n", {"look"}},
      {"sequences with parameters", "\x1b[1;5Dlo\x1b[3~ok\x1b[200~\x1b[15;2~\n", {"look"}},
      {"a sequence cut short by a line end", "lo\x1b[1;\rok\n", {"lo", "ok"}},
      {"a lone ESC at the end of the input", "look\n\x1b", {"look"}},
      {"an ESC before the line end", "look\x1b\r\n", {"look"}},
      {"ESC ESC", "\x1b\x1b[Alook\n", {"look"}},
      {"Alt with a letter", "\x1bxlo\x1b ok\n", {"lok"}},
      {"the 8-bit forms", "\xC2\x9B" "1;5Dlo\xC2\x8FHok\n", {"look"}},
      {"control characters", "a\tb\x7f\x01\n", {"a" + fffd + "b" + fffd + fffd}},
      {"a character unfinished at the line end", "caf\xC3\nx\n", {"caf" + fffd, "x"}},
      {"exactly the limit", std::string(max_line_bytes, 'a') + "\nlook\n", {std::string(max_line_bytes, 'a'), "look"}},
      {"past the limit, ended by CRLF", std::string(300, 'a') + "\r\nlook\n", {std::string(max_line_bytes, 'a'), "look"}, 0},
      {"past the limit in replacements", std::string(100, '\x01') + "\rx\n", {repeated(fffd, 85), "x"}, 0},
      {"a character is not cut in two", std::string(255, 'a') + "\xC3\xA9\n", {std::string(255, 'a')}, 0},
      {"sequences do not count to the limit", repeated("\x1b[D", 200) + "look\n", {"look"}},
  };
  return cases;
}

// The lines a splitter makes of `pieces`, each piece one read.
std::vector<std::string> split(const std::vector<std::string>& pieces, int* cut_line) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  auto take_ready = [&] {
    if (!splitter.line_ready()) return;
    lines.push_back(splitter.take_line());
    if (splitter.cut() && cut_line != nullptr) *cut_line = static_cast<int>(lines.size()) - 1;
  };
  for (const std::string& piece : pieces) {
    size_t at = 0;
    while (at < piece.size()) {
      at += splitter.take(piece.data() + at, piece.size() - at);
      take_ready();
    }
  }
  splitter.finish();
  take_ready();
  return lines;
}

// However the input is cut into reads (one, two at every point, a byte
// each), the lines are the same: half a CRLF, half a sequence and half a
// character carry over.
TEST(LineSplitterTest, LinesAreTheSameHoweverTheReadsFall) {
  for (const LinesCase& c : lines_cases()) {
    SCOPED_TRACE(c.what);
    int cut = -1;
    EXPECT_EQ(split({c.input}, &cut), c.lines);
    EXPECT_EQ(cut, c.cut);
    for (size_t at = 0; at <= c.input.size(); ++at) {
      cut = -1;
      ASSERT_EQ(split({c.input.substr(0, at), c.input.substr(at)}, &cut), c.lines) << "split at " << at;
      ASSERT_EQ(cut, c.cut) << "split at " << at;
    }
    std::vector<std::string> bytes;
    for (char b : c.input) bytes.emplace_back(1, b);
    EXPECT_EQ(split(bytes, nullptr), c.lines) << "a byte at a time";
  }
}

// A pipe with `pieces` written into it from a thread, a short pause after
// each so that they are read apart (they may be more than the pipe holds),
// and then closed.
class FedPipe {
 public:
  explicit FedPipe(std::vector<std::string> pieces) {
    if (pipe(fds_) != 0) return;
    writer_ = std::thread([this, pieces = std::move(pieces)] {
      for (const std::string& input : pieces) {
        size_t done = 0;
        while (done < input.size()) {
          const ssize_t n = write(fds_[1], input.data() + done, input.size() - done);
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
        if (pieces.size() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      close(fds_[1]);
    });
  }
  explicit FedPipe(std::string input) : FedPipe(std::vector<std::string>{std::move(input)}) {}
  ~FedPipe() {
    close(fds_[0]);
    writer_.join();
  }
  int read_end() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
  std::thread writer_;
};

std::vector<std::string> read_all(LineReader& reader) {
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line, -1) == LineReader::Result::line) lines.push_back(line);
  return lines;
}

TEST(LineReaderTest, TheReaderMakesTheSameLinesFromAPipe) {
  for (const LinesCase& c : lines_cases()) {
    SCOPED_TRACE(c.what);
    FedPipe input(c.input);
    LineReader reader(input.read_end());
    EXPECT_EQ(read_all(reader), c.lines);
  }
}

// Lines are handed out as they end, before more is read: a CR at the end
// of one read and its LF at the start of the next are still one line end.
TEST(LineReaderTest, ACrlfSplitBetweenReadsIsOneLineEnd) {
  FedPipe input(std::vector<std::string>{"look\r", "\nsouth\r", "\n", "\r\n"});
  LineReader reader(input.read_end());
  EXPECT_EQ(read_all(reader), (std::vector<std::string>{"look", "south", ""}));
}

// Longer than a line may be, by a little and by far: the start is read,
// the rest dropped to the line's end, and the next line is whole.
TEST(LineReaderTest, ALongLineIsCutAndTheNextLineIsWhole) {
  for (size_t length : {max_line_bytes, max_line_bytes + 1, size_t{64} << 20}) {
    SCOPED_TRACE(length);
    FedPipe input(std::string(length, 'a') + "\nlook\n");
    LineReader reader(input.read_end());
    std::string line;
    ASSERT_EQ(reader.next(line, -1), LineReader::Result::line);
    EXPECT_EQ(line, std::string(std::min(length, max_line_bytes), 'a'));
    EXPECT_EQ(reader.last_line_cut(), length > max_line_bytes);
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
