// The real game in the plain front end (--plain) on pipes: its output read
// as a transcript, its input given line by line or in one piece, the ways
// it ends, and the transcript file beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The game as a child process with its standard input, output and error on
// pipes (or its input from a file).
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
    for (auto& t : readers_) t.join();
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = write(input_, text.data(), text.size());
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

void expect_plain_text(const std::string& out) {
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "an escape sequence";
  EXPECT_EQ(out.find('\r'), std::string::npos) << "a carriage return";
  // The countdown is never written.
  std::istringstream lines(out);
  ShownClock clock;
  for (std::string line; std::getline(lines, line);) EXPECT_FALSE(parse_clock_row(line, clock)) << line;
}

// The whole game on a pipe, from the introduction to the hatch: each screen
// once, each move's location text once, the ending and END's prompt.
TEST(PlainTest, PlaysFromTheIntroductionToTheHatchEndingAsATranscript) {
  PlainGame game({"--plain"});
  ASSERT_TRUE(game.wait_for("Press any key to Continue...\n")) << game.output();
  game.send("");
  game.send("");
  ASSERT_TRUE(game.wait_for("> ")) << game.output();
  // Nothing at all while the game waits at the prompt with its clock running.
  const std::string at_prompt = game.output();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(game.output(), at_prompt) << "written while waiting at the prompt";
  ASSERT_EQ(at_prompt.substr(at_prompt.size() - 2), "> ");

  game.send("look");
  game.send("");
  for (const auto& move : to_the_hatch) game.send(move.first);
  game.send("open hatch");
  ASSERT_TRUE(game.wait_for("Sleuthmoor Episode 17: Greyfallow\n", 1, 30)) << game.output();
  game.send("");
  ASSERT_TRUE(game.wait_for("Press any key to continue\n")) << game.output();
  game.send("");
  EXPECT_EQ(game.wait_exit(5), 0) << game.errors();

  const std::string out = game.output();
  expect_plain_text(out);
  EXPECT_EQ(PlainGame::count(out, "/Sleuthmoor"), 1) << "the title box more than once";
  EXPECT_EQ(PlainGame::count(out, "Episode Seventeen:"), 1);
  EXPECT_EQ(PlainGame::count(out, "If you are stuck just type HELP."), 1);
  EXPECT_EQ(PlainGame::count(out, location_opening[1]), 1) << "location 1 again after the LOOK reply";

  const std::vector<std::string> parts = between_prompts(out);
  // The introduction and the first turn; LOOK's reply, after which the
  // screen of location 1 comes back and only the prompt is new; nine moves;
  // then the hatch.
  ASSERT_EQ(parts.size(), 1u + 1 + to_the_hatch.size() + 1) << out;
  EXPECT_NE(parts[0].find("Almost a week has passed"), std::string::npos);
  EXPECT_NE(parts[0].find(location_opening[1]), std::string::npos);
  EXPECT_EQ(parts[1], "SOUTH\n\nPRESS ANY KEY...\n") << "LOOK's reply, then the prompt at once";
  for (size_t i = 0; i < to_the_hatch.size(); ++i) {
    // Each move: the compass of the new place once, then its text once.
    const std::string& part = parts[i + 2];
    const size_t compass = part.find("*---------------------------------*");
    const size_t text = part.find(location_opening[to_the_hatch[i].second]);
    EXPECT_NE(text, std::string::npos) << "move " << i << " to " << to_the_hatch[i].second << ":\n" << part;
    EXPECT_LT(compass, text) << part;
    EXPECT_EQ(PlainGame::count(part, "*---------------------------------*"), 1) << part;
    EXPECT_EQ(part.find("Greyfallow"), std::string::npos) << part;
  }
  const std::string& ending = parts.back();
  EXPECT_EQ(ending.find("You wake up to find Jesse and the Police Chief at your bedside."), 0u) << ending;
  EXPECT_NE(ending.find("Stay Tuned...for another thrilling case of...\n\nSleuthmoor Episode 17: Greyfallow\n"),
            std::string::npos);
  EXPECT_EQ(ending.substr(ending.size() - 26), "Press any key to continue\n");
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

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The transcript of a plain run is its output with each command after its
// prompt, under a first line that names the game and the time.
TEST(PlainTest, TheTranscriptIsTheOutputPlusTheCommands) {
  char path[] = "/tmp/gf-transcript-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  unlink(path);
  {
    PlainGame game({"--plain", "--transcript", path});
    for (const char* line : {"", "", "look", "", "south", "/time", "help", "", "q", ""}) game.send(line);
    EXPECT_EQ(game.wait_exit(30), 0) << game.output() << game.errors();
    const std::string transcript = read_file(path);
    unlink(path);
    ASSERT_EQ(transcript.rfind("Greyfallow (Sleuthmoor, episode 17), transcript begun ", 0), 0u) << transcript;
    const std::string body = transcript.substr(transcript.find('\n') + 1);
    std::vector<std::string> commands;
    std::string without_commands;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("> ", 0) == 0) {
        commands.push_back(line.substr(2));
        line = "> ";
      }
      without_commands += line + "\n";
    }
    EXPECT_EQ(without_commands, game.output());
    EXPECT_EQ(commands, (std::vector<std::string>{"LOOK", "SOUTH", "/time", "HELP", "Q"}));
  }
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
