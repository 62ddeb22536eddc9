// The real game in the plain front end (--plain) on pipes: its output read
// as a transcript, its input given line by line or in one piece, the ways
// it ends, and the transcript file beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/transcript/transcript.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The name of an input file that stands for a standard input left closed.
const std::string closed_input = "<closed>";

// The game as a child process with its standard input, output and error on
// pipes (or its input from a file, or closed).
class PlainGame {
 public:
  explicit PlainGame(std::vector<std::string> args, const std::string& input_file = "",
                     const std::string& program = GF_GAME_PATH, const std::vector<std::string>& env = {}) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (input_file.empty()) {
        dup2(in[0], 0);
      } else if (input_file == closed_input) {
        close(0);
      } else {
        const int fd = open(input_file.c_str(), O_RDONLY);
        dup2(fd, 0);
      }
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      unsetenv("DISPLAY");
      for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    if (!input_file.empty()) close_input();
    readers_.emplace_back([this, fd = out[0]] { drain(fd, out_, true); });
    readers_.emplace_back([this, fd = err[0]] { drain(fd, err_, false); });
  }
  ~PlainGame() {
    close_input();
    // pid_ is -1 when the pipes or the fork failed: kill(-1) would signal
    // every process there is.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (auto& t : readers_)
      if (t.joinable()) t.join();
  }

  void send(const std::string& line) { send_bytes(line + "\n"); }
  void send_bytes(const std::string& bytes) {
    [[maybe_unused]] ssize_t n = write(input_, bytes.data(), bytes.size());
  }
  void close_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  void signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }
  std::string output() {
    std::lock_guard<std::mutex> hold(mutex_);
    return out_;
  }
  std::string errors() {
    std::lock_guard<std::mutex> hold(mutex_);
    return err_;
  }
  // Waits until the output holds `text` `times` times.
  bool wait_for(const std::string& text, int times = 1, double seconds = 20) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      if (count(output(), text) >= times) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // The exit code, -1 if it has not ended within `seconds`, -2 if killed by a signal.
  int wait_exit(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // What it wrote before it ended is read to the end before anyone looks.
        close_input();
        for (auto& t : readers_) t.join();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      }
      std::this_thread::sleep_for(5ms);
    }
    return -1;
  }
  Clock::time_point last_output() {
    std::lock_guard<std::mutex> hold(mutex_);
    return last_output_;
  }
  static int count(const std::string& s, const std::string& part) {
    int n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
    return n;
  }

 private:
  void drain(int fd, std::string& into, bool stamp) {
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      std::lock_guard<std::mutex> hold(mutex_);
      into.append(buffer, static_cast<size_t>(n));
      if (stamp) last_output_ = Clock::now();
    }
    close(fd);
  }

  pid_t pid_ = -1;
  int input_ = -1;
  bool exited_ = false;
  std::mutex mutex_;
  std::string out_, err_;
  Clock::time_point last_output_ = Clock::now();
  std::vector<std::thread> readers_;
};

// The first line of each location's text.
const char* const location_opening[] = {
    "",
    "You stand at the entranceway of the park. Behind you the traffic crawls,",
    "A paved path winds between flower beds so freshly kept that the",
    "Thick bushes crowd both sides of the path. Somewhere far off, children",
    "You come upon LISA, a young jogger fitting in some exercise before the",
    "The path narrows where it skirts a small pond. A few ducks paddle about,",
    "Far down the path you see him: Officer Walton, wandering along as if he",
    "You quicken your pace, but he slips out of sight behind some brush.",
    "You reach the top of a small hill that overlooks the whole park. Below,",
    "The path takes a sharp turn, and you find yourself completely alone.",
    "An empty lawn stretches out before you. Not a child, not a dog, not a",
    "A small wooden dock juts out into the middle of a pond. The boards",
    "The path grows narrow here, and a cool breeze moves through the trees.",
    "You creep along the path, keeping to the shadows and stepping softly,",
    "A large cast-iron fence stands between the park and the street. Beyond",
    "Footprints are pressed into freshly spread black earth along the path.",
    "A young man named PAUL sits on an overturned crate, sketching away. He",
};

// The moves to the hatch and where each leads.
const std::vector<std::pair<std::string, int>> to_the_hatch = {
    {"south", 2}, {"east", 3}, {"south", 4}, {"south", 5}, {"west", 6},
    {"west", 7},  {"south", 8}, {"west", 13}, {"south", 12},
};

// What stands between two prompts of the output: the text the command before
// the second one brought.
std::vector<std::string> between_prompts(const std::string& out) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = out.find("> \n"); at != std::string::npos; at = out.find("> \n", from)) {
    parts.push_back(out.substr(from, at - from));
    from = at + 3;
  }
  parts.push_back(out.substr(from));
  return parts;
}

// The exits a LOOK reply names ("NORTH, SOUTH, EAST, OR WEST") as the
// stream's compass line says them.
std::string exits_line_of_look(const std::string& reply) {
  std::string line = "Exits:";
  const char* separator = " ";
  for (const char* direction : {"NORTH", "WEST", "EAST", "SOUTH"}) {
    if (reply.find(direction) == std::string::npos) continue;
    std::string word = direction;
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    line += separator + word;
    separator = ", ";
  }
  return line + ".";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void expect_plain_text(const std::string& out) {
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "an escape sequence";
  EXPECT_EQ(out.find('\r'), std::string::npos) << "a carriage return";
  ShownClock clock;
  for (const std::string& line : lines_of(out)) {
    // The countdown is never written.
    EXPECT_FALSE(parse_clock_row(line, clock)) << line;
    // Words, not drawings: no line is only punctuation, but for the prompt.
    if (line.empty() || line == "> ") continue;
    EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](unsigned char c) { return std::isalnum(c) != 0; }))
        << "a line of only punctuation: " << line;
  }
}

// The whole game on a pipe, from the introduction to the hatch, with a LOOK
// after every move: each screen once, each move's exits in words and its
// location text once, the ending, and a cue wherever the game waits for a
// key with nothing said that asks for one.
TEST(PlainTest, PlaysFromTheIntroductionToTheHatchEndingInWords) {
  PlainGame game({"--plain"});
  ASSERT_TRUE(game.wait_for("Press any key to Continue...\n")) << game.output();
  game.send("");
  ASSERT_TRUE(game.wait_for("(Press Enter to go on.)\n")) << "the empty screen after the introduction: "
                                                          << game.output();
  game.send("");
  ASSERT_TRUE(game.wait_for("> ")) << game.output();
  // Nothing at all while the game waits at the prompt with its clock running.
  const std::string at_prompt = game.output();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(game.output(), at_prompt) << "written while waiting at the prompt";
  ASSERT_EQ(at_prompt.substr(at_prompt.size() - 2), "> ");

  for (const auto& move : to_the_hatch) {
    game.send(move.first);
    game.send("look");
    game.send("");
  }
  game.send("open hatch");
  ASSERT_TRUE(game.wait_for("Sleuthmoor Episode 17: Greyfallow\n(Press Enter to go on.)\n", 1, 60)) << game.output();
  game.send("");
  ASSERT_TRUE(game.wait_for("Press any key to continue\n")) << game.output();
  game.send("");
  EXPECT_EQ(game.wait_exit(5), 0) << game.errors();

  const std::string out = game.output();
  expect_plain_text(out);
  EXPECT_EQ(PlainGame::count(out, "(Press Enter to go on.)"), 2) << out;
  EXPECT_NE(out.find("\nSleuthmoor\nWritten by: Penwright\n\nEpisode Seventeen:\nGreyfallow\nExits: south.\n\n"
                     "If you are stuck just type HELP.\n\n" +
                     std::string(location_opening[1])),
            std::string::npos)
      << "the title box, once, in words: " << out;
  EXPECT_EQ(PlainGame::count(out, "Sleuthmoor\n"), 1) << "the title box more than once";
  EXPECT_EQ(PlainGame::count(out, "If you are stuck just type HELP."), 1);

  const std::vector<std::string> parts = between_prompts(out);
  // The introduction and the first turn; a move and its LOOK for each of
  // the nine moves; then the hatch.
  ASSERT_EQ(parts.size(), 1u + 2 * to_the_hatch.size() + 1) << out;
  EXPECT_NE(parts[0].find("Almost a week has passed"), std::string::npos);
  for (size_t i = 0; i < to_the_hatch.size(); ++i) {
    SCOPED_TRACE("move " + std::to_string(i) + " to " + std::to_string(to_the_hatch[i].second));
    // Each move: its exits, then its text, once; LOOK's reply names the
    // same exits, and the screen after it brings nothing new.
    const std::string& move = parts[1 + 2 * i];
    const std::string& look = parts[2 + 2 * i];
    const std::vector<std::string> look_lines = lines_of(look);
    ASSERT_EQ(look_lines.size(), 3u) << look;
    EXPECT_EQ(look_lines[2], "PRESS ANY KEY...") << look;
    const std::string exits = exits_line_of_look(look_lines[0]);
    EXPECT_EQ(move.find(exits + "\n\n" + location_opening[to_the_hatch[i].second]), 0u) << move;
    EXPECT_EQ(PlainGame::count(move, "Exits:"), 1) << move;
    EXPECT_EQ(move.find("Greyfallow"), std::string::npos) << move;
  }
  const std::string& ending = parts.back();
  EXPECT_EQ(ending.find("You wake up to find Jesse and the Police Chief at your bedside."), 0u) << ending;
  EXPECT_NE(ending.find("Stay Tuned...for another thrilling case of...\n\nSleuthmoor Episode 17: Greyfallow\n"
                        "(Press Enter to go on.)\nPress any key to continue\n"),
            std::string::npos)
      << ending;
}

// The shovel's path, a command the game does not know, the front end's own
// /time and /help, and Q with END's prompt.
TEST(PlainTest, ShovelWrongCommandTimeHelpAndQ) {
  PlainGame game({"--plain"});
  ASSERT_TRUE(game.wait_for("Press any key to Continue...\n")) << game.output();
  game.send("");
  game.send("");
  const auto clock_started = Clock::now();
  for (const char* move : {"s", "e", "s", "s", "w", "w", "s", "e", "s", "s"}) game.send(move);
  ASSERT_TRUE(game.wait_for(location_opening[16], 1, 30)) << game.output();
  game.send("take shovel");
  ASSERT_TRUE(game.wait_for("You have taken the Shovel.\n")) << game.output();
  game.send("dance");
  game.send("examine shovel");
  ASSERT_TRUE(game.wait_for("An old, worn-out groundskeeper's shovel.")) << game.output();
  game.send("");
  ASSERT_TRUE(game.wait_for("> ", 14)) << game.output();

  game.send("/time");
  ASSERT_TRUE(game.wait_for(" left\n")) << game.output();
  const double expected_left = 30 * 60 - std::chrono::duration<double>(Clock::now() - clock_started).count();
  const std::string out = game.output();
  const size_t left = out.find(" left\n");
  const size_t start = out.rfind('\n', left) + 1;
  int minutes = -1, seconds = -1;
  ASSERT_EQ(std::sscanf(out.substr(start, left - start).c_str(), "%d:%d", &minutes, &seconds), 2) << out;
  EXPECT_NEAR(minutes * 60 + seconds, expected_left, 1.5) << out.substr(start, left - start);
  game.send("/help");
  ASSERT_TRUE(game.wait_for("/quit  end the game\n")) << game.output();
  game.send("q");
  ASSERT_TRUE(game.wait_for("Press any key to continue\n")) << game.output();
  game.send("");
  EXPECT_EQ(game.wait_exit(5), 0) << game.errors();

  const std::vector<std::string> parts = between_prompts(game.output());
  expect_plain_text(game.output());
  // 1 is the introduction and first turn; then ten moves.
  ASSERT_GE(parts.size(), 17u) << game.output();
  EXPECT_EQ(parts[11], "You have taken the Shovel.\n") << "TAKE SHOVEL";
  EXPECT_EQ(parts[12], "") << "an unknown command brings nothing but the prompt";
  EXPECT_NE(parts[13].find("An old, worn-out groundskeeper's shovel."), std::string::npos);
}

// Lines ended by CR alone (printf '\r\rlook\r' | greyfallow --plain), by
// CRLF, and a line typed with the cursor keys in a terminal's own line
// editing: each gets past the introduction and has LOOK answered.
TEST(PlainTest, CrAndCrlfEndLinesAndCursorKeysTypeNothing) {
  const struct {
    const char* what;
    std::string input;
  } cases[] = {
      {"CR alone", "\r\rlook\r"},
      {"CRLF", "\r\n\r\nlook\r\n"},
      {"cursor keys' sequences", "\n\n\x1b[Dlo\x1bOC\x1b[1;5Dok\x1b[3~\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlainGame game({"--plain"});
    game.send_bytes(c.input);
    game.close_input();
    EXPECT_EQ(game.wait_exit(20), 0) << game.output() << game.errors();
    EXPECT_NE(game.output().find(std::string(location_opening[1]) + "\n"), std::string::npos) << game.output();
    EXPECT_NE(game.output().find("> \nSOUTH\n\nPRESS ANY KEY...\n"), std::string::npos) << game.output();
  }
}

TEST(PlainTest, QuitEndsLikeAClosedWindow) {
  PlainGame game({"--plain"});
  ASSERT_TRUE(game.wait_for("Press any key to Continue...\n")) << game.output();
  game.send("/quit");
  EXPECT_EQ(game.wait_exit(5), 0) << game.errors();
}

std::string walkthrough_to_the_hatch() {
  std::string lines = "\n\nlook\n\n";
  for (const auto& move : to_the_hatch) lines += move.first + "\n";
  return lines + "open hatch\n\n\n";
}

// The walkthrough as one file on standard input: every line waits its turn.
TEST(PlainTest, AWalkthroughFileInOnePieceReachesTheEnding) {
  char path[] = "/tmp/gf-walk-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string lines = walkthrough_to_the_hatch();
  ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(fd);
  PlainGame game({"--plain"}, path);
  EXPECT_EQ(game.wait_exit(40), 0) << game.output() << game.errors();
  unlink(path);
  const std::string out = game.output();
  // The first turn, the turn after LOOK, and one after each move.
  EXPECT_EQ(PlainGame::count(out, "> "), 1 + 1 + static_cast<int>(to_the_hatch.size())) << out;
  EXPECT_NE(out.find(location_opening[12]), std::string::npos) << out;
  EXPECT_NE(out.find("Sleuthmoor Episode 17: Greyfallow\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Press any key to continue\n"), std::string::npos) << out;
}

// The end of input wherever the game waits ends it the orderly way.
TEST(PlainTest, EndOfInputEndsTheGameWhereverItWaits) {
  const struct {
    const char* where;
    std::vector<std::string> lines;
    const char* shown;
  } cases[] = {
      {"a key wait", {}, "Press any key to Continue...\n"},
      {"the command input", {"", ""}, location_opening[1]},
      {"END's prompt", {"", "", "q"}, "Press any key to continue\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    PlainGame game({"--plain"});
    for (const auto& line : c.lines) game.send(line);
    ASSERT_TRUE(game.wait_for(c.shown)) << game.output();
    std::this_thread::sleep_for(200ms);
    const auto closed = Clock::now();
    game.close_input();
    EXPECT_EQ(game.wait_exit(5), 0) << game.errors();
    std::printf("end of input at %s to the end of the process: %lld ms\n", c.where,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed).count()));
  }
}

// A name in /tmp that no file has: the transcript creates it.
std::string unused_transcript_path() {
  char path[] = "/tmp/gf-transcript-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  unlink(path);
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The transcript of a plain run is the same stream with each command after
// its prompt, under a first line that names the game and the time; but
// where the plain stream speaks in words, the file keeps the screen's rows
// (the title box, the compass) and has no cue of the front end's.
TEST(PlainTest, TheTranscriptIsTheStreamAsTheScreenShowedItPlusTheCommands) {
  const std::string path = unused_transcript_path();
  ASSERT_FALSE(path.empty());
  PlainGame game({"--plain", "--transcript", path});
  for (const char* line : {"", "", "look", "", "south", "/time", "help", "", "q", ""}) game.send(line);
  EXPECT_EQ(game.wait_exit(30), 0) << game.output() << game.errors();
  const std::string transcript = read_file(path);
  unlink(path.c_str());
  ASSERT_EQ(transcript.rfind("Greyfallow (Sleuthmoor, episode 17), transcript begun ", 0), 0u) << transcript;
  const std::string body = transcript.substr(transcript.find('\n') + 1);
  std::vector<std::string> commands;
  std::string without_commands;
  for (std::string line : lines_of(body)) {
    if (line.rfind("> ", 0) == 0) {
      commands.push_back(line.substr(2));
      line = "> ";
    }
    without_commands += line + "\n";
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"LOOK", "SOUTH", "/time", "HELP", "Q"}));

  const std::string out = game.output();
  const std::string compass_row = "*---------------------------------*   +   *------------------------------------*";
  EXPECT_NE(body.find("                      /Sleuthmoor                      \\\n"), std::string::npos) << body;
  EXPECT_NE(body.find(compass_row), std::string::npos) << body;
  EXPECT_EQ(body.find("(Press Enter to go on.)"), std::string::npos) << body;
  EXPECT_EQ(out.find(compass_row), std::string::npos) << out;
  EXPECT_NE(out.find("Exits: north, east.\n"), std::string::npos) << out;
  // Line for line, the two agree wherever the screen had no drawing (the
  // blank lines around a drawing may differ).
  std::vector<std::string> kept, said;
  for (const std::string& line : lines_of(without_commands)) {
    const size_t start = line.find_first_not_of(' ');
    const bool drawing = line.find_first_of("*/\\_") != std::string::npos || line == std::string(38, ' ') + "S" ||
                         line == std::string(38, ' ') + "N";
    if (start != std::string::npos && !drawing) kept.push_back(line.substr(start));
  }
  for (const std::string& line : lines_of(out))
    if (!line.empty() && line.rfind("Exits:", 0) != 0 && line != "Sleuthmoor" && line != "Written by: Penwright" &&
        line != "(Press Enter to go on.)")
      said.push_back(line);
  EXPECT_EQ(said, kept);
}

TEST(PlainTest, ATranscriptThatCannotBeOpenedStopsTheStart) {
  PlainGame game({"--plain", "--transcript", "/nonexistent-folder/transcript.txt"});
  EXPECT_EQ(game.wait_exit(5), 1);
  EXPECT_NE(game.errors().find("cannot open the transcript file /nonexistent-folder/transcript.txt"),
            std::string::npos)
      << game.errors();
  EXPECT_EQ(game.output(), "");
}

// The error dialog as text: its caption, its text and the question, and the
// answer as a line; a test program raises two errors and stops at the No.
TEST(PlainTest, TheErrorDialogIsAQuestionAnsweredWithALine) {
  char log[] = "/tmp/gf-plain-dialog-XXXXXX";
  const int fd = mkstemp(log);
  ASSERT_GE(fd, 0);
  close(fd);
  PlainGame game({"--plain", "error_dialog"}, "", GF_HARNESS_PATH, {std::string("GF_HARNESS_LOG=") + log});
  ASSERT_TRUE(game.wait_for("[y/n] ")) << game.output() << game.errors();
  EXPECT_EQ(game.output(), "[Unhandled Error #5]\nLine: 120 (in main module)\nIllegal function call\nContinue?\n[y/n] ");
  game.send("maybe");
  ASSERT_TRUE(game.wait_for("[y/n] ", 2)) << "an answer that is neither asks again: " << game.output();
  game.send("");
  ASSERT_TRUE(game.wait_for("Line: 122 (in main module)")) << "Enter answers yes: " << game.output();
  game.send("n");
  EXPECT_EQ(game.wait_exit(5), 0) << game.errors();
  const std::string report = read_file(log);
  unlink(log);
  EXPECT_NE(report.find("CONTINUED\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("CONTINUED_AGAIN"), std::string::npos) << report;
}

TEST(PlainTest, InterruptAndTerminateEndTheGameTheOrderlyWay) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    PlainGame game({"--plain"});
    game.send("");
    game.send("");
    ASSERT_TRUE(game.wait_for("> ")) << game.output();
    game.signal(sig);
    EXPECT_EQ(game.wait_exit(5), 0) << game.errors();
  }
}

}  // namespace

namespace {

// --- odd input and odd outputs -------------------------------------------------------

// A transcript on a full disk: the first failed write is told once, with
// its reason, the game plays on, and the exit status says the transcript
// was lost.
TEST(PlainEdgeTest, ATranscriptThatCannotBeWrittenIsToldOnceAndTheGamePlaysOn) {
  PlainGame game({"--plain", "--transcript", "/dev/full"});
  for (const char* line : {"", "", "look", "", "/quit"}) game.send(line);
  EXPECT_EQ(game.wait_exit(20), 2) << game.output() << game.errors();
  EXPECT_NE(game.output().find("SOUTH\n\nPRESS ANY KEY...\n"), std::string::npos) << game.output();
  const std::string told = "greyfallow: the transcript file /dev/full could not be written (No space left on device)";
  EXPECT_EQ(PlainGame::count(game.errors(), told), 1) << game.errors();
  EXPECT_EQ(PlainGame::count(game.errors(), "\n"), 1) << "one line and no more: " << game.errors();
}

// A FIFO with nobody reading it is an unusable path, told at once; with a
// reader it takes the transcript like a file.
TEST(PlainEdgeTest, ATranscriptFifoNeedsAReader) {
  char folder[] = "/tmp/gf-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/transcript";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    PlainGame game({"--plain", "--transcript", fifo});
    EXPECT_EQ(game.wait_exit(5), 1) << "a FIFO nobody reads held the start";
    EXPECT_NE(game.errors().find("cannot open the transcript file " + fifo + " for appending: it is a FIFO that "
                                 "nobody reads"),
              std::string::npos)
        << game.errors();
    EXPECT_EQ(game.output(), "");
  }
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  {
    PlainGame game({"--plain", "--transcript", fifo});
    ASSERT_TRUE(game.wait_for("Press any key to Continue...\n")) << game.errors();
    game.send("/quit");
    EXPECT_EQ(game.wait_exit(5), 0) << game.errors();
  }
  std::string read_back(4096, '\0');
  const ssize_t n = read(reader, read_back.data(), read_back.size());
  ASSERT_GT(n, 0);
  read_back.resize(static_cast<size_t>(n));
  EXPECT_EQ(read_back.rfind("Greyfallow (Sleuthmoor, episode 17), transcript begun ", 0), 0u) << read_back;
  EXPECT_NE(read_back.find("Press any key to Continue..."), std::string::npos) << read_back;
  close(reader);
  unlink(fifo.c_str());
  rmdir(folder);
}

// Started with standard input closed: the input is at its end, and the
// game ends the orderly way after its first screen.
TEST(PlainEdgeTest, AClosedStandardInputIsTheEndOfInput) {
  PlainGame game({"--plain"}, closed_input);
  EXPECT_EQ(game.wait_exit(10), 0) << game.output() << game.errors();
  EXPECT_NE(game.output().find("Press any key to Continue...\n"), std::string::npos) << game.output();
}

// Bytes that are not UTF-8 come back as U+FFFD, a control character too;
// an escape sequence is left out whole.
TEST(PlainEdgeTest, BytesThatAreNotUtf8ComeBackAsReplacementCharacters) {
  PlainGame game({"--plain"});
  game.send("/qu\xE9it\x1B[2J\t");
  ASSERT_TRUE(game.wait_for("lists them.\n")) << game.output();
  EXPECT_NE(game.output().find("There is no command /qu\xEF\xBF\xBDit\xEF\xBF\xBD; /help lists them.\n"),
            std::string::npos)
      << game.output();
  game.send("/quit");
  EXPECT_EQ(game.wait_exit(5), 0);
}

// A line of 64 MiB is cut, its rest skipped at once, and the next line is
// read whole; /dev/zero, which never ends a line, ends the input.
TEST(PlainEdgeTest, AnEndlessLineIsCutAndNoLineAtAllEndsTheInput) {
  {
    PlainGame game({"--plain"});
    ASSERT_TRUE(game.wait_for("Press any key to Continue...\n")) << game.output();
    game.send("/" + std::string(size_t{64} << 20, 'x'));
    game.send("/help");
    ASSERT_TRUE(game.wait_for("/quit  end the game\n", 1, 20)) << game.output().substr(0, 2000);
    const std::string out = game.output();
    EXPECT_NE(out.find("(That line was longer than 256 bytes; the rest of it was left out.)\n"), std::string::npos);
    EXPECT_NE(out.find("There is no command /" + std::string(255, 'x') + ";"), std::string::npos);
    EXPECT_EQ(out.find(std::string(256, 'x')), std::string::npos);
    game.send("/quit");
    EXPECT_EQ(game.wait_exit(5), 0);
  }
  PlainGame game({"--plain"}, "/dev/zero");
  EXPECT_EQ(game.wait_exit(20), 0) << game.output();
  EXPECT_NE(game.output().find("(The input ran on for 256 MiB with no line end; it is taken as ended.)\n"),
            std::string::npos)
      << game.output();
}

// The time runs out while a reply waits for its key: the stream goes from
// the reply to the time-out text, with no clock, no second copy of the
// place, and the prompt's line ended. The game harness moves the clock.
TEST(PlainEdgeTest, TimeRunningOutOnAReplyGoesFromTheReplyToTheEnding) {
  PlainGame game({"--plain", "-e", "wait_input\nwait_key_wait\nset_remaining 1\nsleep 1500\nsay CLOCK MOVED"}, "",
                 GF_GAME_HARNESS_PATH);
  for (const char* line : {"", "", "look"}) game.send(line);
  ASSERT_TRUE(game.wait_for("PRESS ANY KEY...\n")) << game.output() << game.errors();
  const auto until = Clock::now() + 10s;
  while (game.errors().find("CLOCK MOVED") == std::string::npos && Clock::now() < until)
    std::this_thread::sleep_for(10ms);
  ASSERT_NE(game.errors().find("CLOCK MOVED"), std::string::npos) << game.errors();
  game.send("");
  ASSERT_TRUE(game.wait_for("Press any key to continue\n")) << game.output() << game.errors();
  game.send("");
  EXPECT_EQ(game.wait_exit(10), 0) << game.errors();
  const std::string out = game.output();
  expect_plain_text(out);
  const std::string reply = "> \nSOUTH\n\nPRESS ANY KEY...\n";
  const size_t at = out.find(reply);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.substr(at + reply.size()).rfind("Time has run out. You wander on through the dark, lost, and you always\n", 0), 0u)
      << out.substr(at);
  EXPECT_EQ(PlainGame::count(out, location_opening[1]), 1) << out;
}

// Asked the moment play begins, /time already knows the clock.
TEST(PlainEdgeTest, TimeIsKnownFromTheFirstPrompt) {
  PlainGame game({"--plain"});
  for (const char* line : {"", "", "/time"}) game.send(line);
  ASSERT_TRUE(game.wait_for(" left\n")) << game.output();
  const std::string out = game.output();
  const size_t end = out.find(" left\n");
  const std::string left = out.substr(out.rfind('\n', end) + 1, end + 6 - out.rfind('\n', end) - 1);
  EXPECT_TRUE(left == "30:00 left\n" || left.rfind("29:5", 0) == 0) << left;
  game.send("/quit");
  EXPECT_EQ(game.wait_exit(5), 0);
}

// A command too long for the prompt's row, which the game moves to the
// next row and wraps: whole after its prompt in the transcript, and none
// of it taken for the game's text in either.
TEST(PlainEdgeTest, ALongCommandIsKeptWholeInTheTranscript) {
  const std::string path = unused_transcript_path();
  ASSERT_FALSE(path.empty());
  const std::string command = "LOOK AT THE VERY LONG COMMAND THAT GOES ON AND ON PAST THE END OF THE ROW OF EIGHTY COLUMNS";
  PlainGame game({"--plain", "--transcript", path});
  for (const std::string& line : {std::string(), std::string(), command, std::string("look"), std::string()})
    game.send(line);
  ASSERT_TRUE(game.wait_for("PRESS ANY KEY...\n", 1, 20)) << game.output();
  game.send("/quit");
  EXPECT_EQ(game.wait_exit(5), 0) << game.errors();
  const std::string transcript = read_file(path);
  unlink(path.c_str());
  EXPECT_NE(transcript.find("\n> " + command + "\n> LOOK\nSOUTH\n"), std::string::npos) << transcript;
  EXPECT_EQ(game.output().find("EIGHTY"), std::string::npos) << game.output();
  EXPECT_NE(game.output().find("> \n> \nSOUTH\n"), std::string::npos) << game.output();
}

}  // namespace
