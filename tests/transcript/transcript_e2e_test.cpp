// The transcript of the real game: the plain stream (what the page's log
// gets too) and the --transcript file after commands long enough to scroll
// the screen, the file without the plain stream's own notes, and the exit
// status of a transcript whose last write fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// A folder of its own for each test's files, removed with them.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/gf-transcript-e2e-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
  }
  ~Folder() {
    if (!path_.empty()) [[maybe_unused]] int ignored = std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int count(const std::string& s, const std::string& part) {
  int n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
  return n;
}

// A clock reading anywhere in a line, as the countdown prints one: digits,
// a colon, blanks, maybe "%" and "-", digits, a point and three digits.
// (Scanned by hand: std::regex trips a false uninitialised warning in
// GCC 12's library under the sanitizers.)
bool holds_a_reading(const std::string& line) {
  auto digit = [&](size_t at) { return at < line.size() && line[at] >= '0' && line[at] <= '9'; };
  for (size_t colon = 1; colon < line.size(); ++colon) {
    if (line[colon] != ':' || !digit(colon - 1)) continue;
    size_t at = colon + 1;
    while (at < line.size() && line[at] == ' ') ++at;
    if (at < line.size() && line[at] == '%') ++at;
    if (at < line.size() && line[at] == '-') ++at;
    while (digit(at)) ++at;
    if (at < line.size() && line[at] == '.' && digit(at + 1) && digit(at + 2) && digit(at + 3)) return true;
  }
  return false;
}

// `command` run by the shell with its standard input from a FIFO that is
// given `lines` and then held open until the command has ended.
ChildResult run_with_open_input(const Folder& folder, const std::string& command, const std::string& lines,
                                double seconds) {
  const std::string fifo = folder.file("input");
  if (mkfifo(fifo.c_str(), 0600) != 0) return {};
  ChildResult run;
  std::thread child([&] { run = run_child({"/bin/sh", "-c", command + " < '" + fifo + "'"}, {}, seconds); });
  // Opening blocks until the shell opens the other end.
  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  if (writer >= 0 && write(writer, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) close(writer);
  child.join();
  if (writer >= 0) close(writer);
  return run;
}

// Three commands long enough to scroll the screen two rows, each its own
// way: one the game does not know (no reply, the screen cleared), one it
// answers on a screen of its own (LOOK after 330 spaces), and Q, whose END
// waits for a key on the screen as it stands, clock and all. The plain
// stream and the file, read after the game ended.
TEST(TranscriptE2E, CommandsThatScrollTheScreenBringNoClockAndNoRowTwice) {
  Folder folder;
  ASSERT_TRUE(folder.ok());
  const std::string file = folder.file("transcript.txt");
  const std::string letters(330, 'A'), spaces(330, ' ');
  const std::string script = "timeout 60\n"
                             "wait_input\nsleep 300\ntype " + letters + "\nkey enter\n"
                             "wait_input\nsleep 300\ntype " + spaces + "LOOK\nkey enter\n"
                             "wait_row 3 PRESS ANY KEY...\nsleep 300\nkey any\n"
                             "wait_input\nsleep 300\ntype " + spaces + "Q\nkey enter\n"
                             "wait_row 25 Press any key to continue\nsleep 300\nkey any\n";
  // The plain stream answers the introduction's two key waits from its
  // input, which then stays open: the driver types the rest.
  {
    std::ofstream(folder.file("script")) << script;
  }
  const ChildResult run = run_with_open_input(folder,
                                              "exec '" + std::string(GF_GAME_HARNESS_PATH) +
                                                  "' --clock-scale 10 --plain --transcript '" + file + "' --script '" +
                                                  folder.file("script") + "'",
                                              "\n\n", 120);
  ASSERT_FALSE(run.timed_out) << run.err;
  ASSERT_NE(run.err.find("EXIT code=0"), std::string::npos) << run.err;
  const std::string transcript = read_file(file);

  for (const auto& [name, stream] : {std::pair<std::string, std::string>{"plain stream", run.out}, {"file", transcript}}) {
    SCOPED_TRACE(name);
    for (const std::string& line : lines_of(stream)) {
      EXPECT_FALSE(holds_a_reading(line)) << line;
      // The echo is not the game's text; the file has the command after its prompt.
      if (line.find("AAAA") != std::string::npos) {
        EXPECT_TRUE(name == "file" && line.rfind("> ", 0) == 0) << line;
      }
    }
  }
  // The title box once, in either form.
  EXPECT_EQ(count(run.out, "Written by: Penwright"), 1) << run.out;
  EXPECT_EQ(count(transcript, "/Written by: Penwright"), 1) << transcript;
  EXPECT_EQ(count(transcript, "________________________________"), 2) << "the box's top and bottom, once each: "
                                                                       << transcript;
  for (const std::string& line : lines_of(run.out)) {
    if (line.empty() || line == "> ") continue;
    EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](unsigned char c) { return std::isalnum(c) != 0; }))
        << "a line of only punctuation: " << line;
  }
  // Each command whole after its prompt, the reply after LOOK, END's prompt.
  EXPECT_NE(transcript.find("\n> " + letters + "\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("\n> LOOK\nSOUTH\n\nPRESS ANY KEY...\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("\n> Q\nPress any key to continue\n"), std::string::npos) << transcript;
  EXPECT_NE(run.out.find("> \nSOUTH\n\nPRESS ANY KEY...\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("> \nPress any key to continue\n"), std::string::npos) << run.out;
}

// The plain stream's own answers and notes are for the player reading it;
// the file holds the game's text and the commands the game was given.
TEST(TranscriptE2E, TheFileHoldsNoneOfThePlainStreamsOwnLines) {
  Folder folder;
  ASSERT_TRUE(folder.ok());
  const std::string file = folder.file("transcript.txt"), input = folder.file("input.txt");
  {
    std::ofstream in(input);
    in << "\n\n/time\n/help\n" << std::string(300, 'x') << "\n/frobnicate\nlook\n\n/quit\n";
  }
  const ChildResult run = run_child(
      {"/bin/sh", "-c", "exec '" + std::string(GF_GAME_PATH) + "' --plain --transcript '" + file + "' < '" + input + "'"},
      {}, 60);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string transcript = read_file(file);
  // Every one of them reached the player.
  for (const char* said : {" left\n", "/quit  end the game\n", "(That line was longer than 256 bytes",
                           "There is no command /frobnicate;"})
    EXPECT_NE(run.out.find(said), std::string::npos) << said << "\n" << run.out;
  for (const char* kept_out : {" left\n", "/time", "/help", "/quit", "/frobnicate", "(That line was longer"})
    EXPECT_EQ(transcript.find(kept_out), std::string::npos) << kept_out << "\n" << transcript;
  // The game's own text and commands are all there, each command after its prompt.
  EXPECT_NE(transcript.find("\n> " + std::string(256, 'X') + "\n> LOOK\nSOUTH\n\nPRESS ANY KEY...\n"),
            std::string::npos)
      << transcript;
}

// Reads what the FIFO holds now, waiting up to `ms` for some.
std::string read_some(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return {};
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The transcript goes to a FIFO whose reader leaves while the game waits at
// its first prompt, and the input then ends: the one write that fails is
// the last, the line end the file gets as the process ends. The exit
// status still says the transcript was lost.
TEST(TranscriptE2E, ALastWriteThatFailsMakesTheExitStatusTwo) {
  Folder folder;
  ASSERT_TRUE(folder.ok());
  const std::string fifo = folder.file("transcript"), input = folder.file("input");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ChildResult run;
  std::thread game([&] {
    run = run_child({"/bin/sh", "-c",
                     "exec '" + std::string(GF_GAME_PATH) + "' --plain --transcript '" + fifo + "' < '" + input + "'"},
                    {}, 60);
  });
  // Opening blocks until the game's shell opens the other end.
  const int writer = open(input.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "\n\n", 2), 2);
  std::string written;
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (written.find("\n> ") == std::string::npos && Clock::now() < until) written += read_some(reader, 100);
  close(reader);
  close(writer);
  game.join();
  EXPECT_NE(written.find("If you are stuck just type HELP."), std::string::npos) << written;
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_EQ(count(run.err, "greyfallow: the transcript file " + fifo + " could not be written (Broken pipe)"), 1)
      << run.err;
}

}  // namespace
