// The real game in a real terminal: tmux runs it detached, keys go in with
// send-keys and the screen comes back with capture-pane, colours included.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A shell command's output. Each is bounded: a tmux that does not answer
// within 10 s is killed, and the test goes on to fail on what it lacks.
std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = popen(("timeout -k 2 10 " + command).c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

bool tmux_available() { return access("/usr/bin/tmux", X_OK) == 0; }

// One cell of a captured pane: its text and the SGR colours it was shown in
// (-1 for the terminal's default).
struct Cell {
  std::string text = " ";
  int fg = -1, bg = -1;
  bool bold = false;
};
using Grid = std::vector<std::vector<Cell>>;

void apply_sgr(const std::vector<int>& params, Cell& pen) {
  if (params.empty()) {
    pen = Cell{};
    return;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) {
      pen = Cell{};
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if (p >= 30 && p <= 37) {
      pen.fg = p - 30;
    } else if (p >= 90 && p <= 97) {
      pen.fg = p - 90 + 8;
    } else if (p == 39) {
      pen.fg = -1;
    } else if (p >= 40 && p <= 47) {
      pen.bg = p - 40;
    } else if (p >= 100 && p <= 107) {
      pen.bg = p - 100 + 8;
    } else if (p == 49) {
      pen.bg = -1;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      (p == 38 ? pen.fg : pen.bg) = params[i + 2];
      i += 2;
    }
  }
}

Grid parse_capture(const std::string& captured) {
  Grid grid(1);
  Cell pen;
  for (size_t i = 0; i < captured.size();) {
    const unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\n') {
      grid.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> params;
      int value = -1;
      while (j < captured.size() && (std::isdigit(static_cast<unsigned char>(captured[j])) || captured[j] == ';')) {
        if (captured[j] == ';') {
          params.push_back(value < 0 ? 0 : value);
          value = -1;
        } else {
          value = (value < 0 ? 0 : value * 10) + (captured[j] - '0');
        }
        ++j;
      }
      if (value >= 0) params.push_back(value);
      if (j < captured.size() && captured[j] == 'm') apply_sgr(params, pen);
      i = j + 1;
    } else {
      size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      Cell cell = pen;
      cell.text = captured.substr(i, len);
      grid.back().push_back(cell);
      i += len;
    }
  }
  return grid;
}

std::string row_text(const Grid& grid, size_t row) {
  if (row >= grid.size()) return {};
  std::string s;
  for (const Cell& c : grid[row]) s += c.text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A process's state letter and parent, from /proc; state 0 when it is gone.
struct ProcessState {
  char state = 0;
  pid_t parent = 0;
};
ProcessState process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  ProcessState p;
  const size_t name_end = line.rfind(')');
  if (name_end != std::string::npos) std::sscanf(line.c_str() + name_end + 1, " %c %d", &p.state, &p.parent);
  return p;
}

// Ended: gone, or a zombie that its parent has not collected yet.
bool process_gone_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  auto gone = [pid] {
    const char state = process_state(pid).state;
    return state == 0 || state == 'Z';
  };
  while (std::chrono::steady_clock::now() < until) {
    if (gone()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return gone();
}

class TmuxGame {
 public:
  // Starts the game in a detached pane of `columns` x `rows`. After the game
  // the pane's shell prints its exit code and the terminal's modes.
  TmuxGame(int columns, int rows, const std::string& term = "tmux-256color",
           const std::string& arguments = "--terminal", const std::string& program = GF_GAME_PATH,
           const std::string& environment = "") {
    socket_ = "gf-term-" + std::to_string(getpid()) + "-" + std::to_string(counter_++);
    const std::string script = "env -u DISPLAY LANG=C.UTF-8 TERM=" + term + " " + environment + " " + program + " " +
                               arguments +
                               "; echo EXIT=$?; stty -a | tr ' ;' '\\n\\n' | grep -E '^-?(icanon|echo)$' | "
                               "tr '\\n' ' '; echo; exec sleep 600";
    run_command("tmux -f /dev/null -L " + socket_ + " new-session -d -x " + std::to_string(columns) + " -y " +
                std::to_string(rows) + " " + quote("sh -c " + quote(script)) + " 2>&1");
    const std::string pids = tmux("display -p -t 0 '#{pid} #{pane_pid}'");
    std::sscanf(pids.c_str(), "%d %d", &server_pid_, &pane_pid_);
  }
  // The pane's processes (the game, its shell) go first, by their process
  // group, so that none is left behind when the game does not end on the
  // hang-up the server's end sends; then the server, killed if it lingers.
  ~TmuxGame() {
    if (pane_pid_ > 0 && process_state(pane_pid_).parent == server_pid_) kill(-pane_pid_, SIGKILL);
    run_command("tmux -L " + socket_ + " kill-server 2>/dev/null");
    if (server_pid_ > 0 && !process_gone_within(server_pid_, 2000ms)) kill(server_pid_, SIGKILL);
  }

  std::string tmux(const std::string& args) { return run_command("tmux -L " + socket_ + " " + args + " 2>&1"); }
  void keys(const std::string& args) { tmux("send-keys -t 0 " + args); }
  void type(const std::string& text) {
    for (char c : text) {
      keys(quote(std::string(1, c)));
      std::this_thread::sleep_for(40ms);
    }
  }
  Grid capture() { return parse_capture(tmux("capture-pane -p -e -N -t 0")); }
  std::string screen_text() {
    const Grid g = capture();
    std::string all;
    for (size_t r = 0; r < g.size(); ++r) all += row_text(g, r) + "\n";
    return all;
  }
  // The 1-based row reading exactly `text`, waiting up to `seconds`; 0 if none.
  int wait_for_row(const std::string& text, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      last_ = capture();
      for (size_t r = 0; r < last_.size(); ++r)
        if (row_text(last_, r) == text) return static_cast<int>(r) + 1;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return 0;
  }
  // Waits until some row contains `text`; that row (1-based) or 0.
  int wait_for_part(const std::string& text, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      last_ = capture();
      for (size_t r = 0; r < last_.size(); ++r)
        if (row_text(last_, r).find(text) != std::string::npos) return static_cast<int>(r) + 1;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return 0;
  }
  bool wait_until_blank(double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      last_ = capture();
      bool blank = true;
      for (size_t r = 0; r < last_.size(); ++r) blank = blank && row_text(last_, r).empty();
      if (blank) return true;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  const Grid& last() const { return last_; }
  // The game's process id: the pane shell's only child; 0 when there is none.
  pid_t game_pid() {
    if (pane_pid_ <= 0) return 0;
    const std::string shell = std::to_string(pane_pid_);
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    pid_t pid = 0;
    children >> pid;
    return pid;
  }

 private:
  static inline int counter_ = 0;
  std::string socket_;
  pid_t server_pid_ = 0, pane_pid_ = 0;
  Grid last_;
};

const Cell& cell_at(const Grid& g, int row, int col) {
  static const Cell none;
  if (row < 1 || static_cast<size_t>(row) > g.size() || col < 1 || static_cast<size_t>(col) > g[row - 1].size())
    return none;
  return g[row - 1][col - 1];
}

// Past the two introduction screens, at the first command prompt.
void reach_first_prompt(TmuxGame& game) {
  ASSERT_EQ(game.wait_for_row("Press any key to Continue...", 15), 15) << game.screen_text();
  game.keys("Space");
  // The second screen is empty and waits for a key of its own.
  ASSERT_TRUE(game.wait_until_blank()) << game.screen_text();
  game.keys("Space");
  ASSERT_NE(game.wait_for_row("If you are stuck just type HELP."), 0) << game.screen_text();
  ASSERT_NE(game.wait_for_row(">"), 0) << game.screen_text();
}

// What the pane's shell prints from `stty -a` after the game: both modes
// back on, the whole line (a "-icanon" or "-echo" would not match).
constexpr const char* sane_modes = "icanon echo";

TEST(TerminalGameTest, PlaysFromTheIntroductionToTheEpisodeEndingAndRestoresTheTerminal) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TmuxGame game(80, 25);
  reach_first_prompt(game);
  // The countdown clock runs on row 2 while a command is typed.
  ASSERT_NE(game.wait_for_part("29:"), 0) << game.screen_text();
  EXPECT_EQ(game.wait_for_part("29:"), 2);

  game.type("help");
  game.keys("Enter");
  ASSERT_EQ(game.wait_for_row("HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME..."), 1)
      << game.screen_text();
  EXPECT_NE(game.wait_for_row("END                          - END GAME", 1), 0) << game.screen_text();
  game.keys("Space");
  ASSERT_NE(game.wait_for_row(">"), 0) << game.screen_text();

  // The nine moves from the park gates to the narrow path, each echoed in
  // capitals as it is typed.
  for (char move : std::string("sesswwsws")) {
    ASSERT_NE(game.wait_for_row(">"), 0) << game.screen_text();
    game.type(std::string(1, move));
    const std::string echo = std::string("> ") + static_cast<char>(move - 'a' + 'A');
    ASSERT_NE(game.wait_for_row(echo), 0) << game.screen_text();
    game.keys("Enter");
  }
  ASSERT_NE(game.wait_for_row(">"), 0) << game.screen_text();
  game.type("open hatch");
  ASSERT_NE(game.wait_for_row("> OPEN HATCH"), 0) << game.screen_text();
  game.keys("Enter");

  ASSERT_EQ(game.wait_for_row("Sleuthmoor Episode 17: Greyfallow"), 9) << game.screen_text();
  // Yellow (bright) on blue from corner to corner.
  const Grid& g = game.last();
  EXPECT_EQ(cell_at(g, 9, 1).text, "S");
  EXPECT_EQ(cell_at(g, 9, 1).fg, 11);
  EXPECT_EQ(cell_at(g, 9, 1).bg, 4);
  EXPECT_EQ(cell_at(g, 1, 1).bg, 4);
  EXPECT_EQ(cell_at(g, 25, 80).bg, 4);

  game.keys("Space");
  ASSERT_EQ(game.wait_for_row("Press any key to continue"), 25) << game.screen_text();
  game.keys("Space");
  ASSERT_NE(game.wait_for_row("EXIT=0"), 0) << game.screen_text();
  EXPECT_NE(game.wait_for_row(sane_modes, 5), 0) << game.screen_text();
}

// Ctrl+C is Break at any moment; the terminal gets its modes back.
TEST(TerminalGameTest, CtrlCAtThePromptEndsWithExitCodeZeroInALargerTerminal) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TmuxGame game(100, 30);
  reach_first_prompt(game);
  // The page sits at the top left; the rest of the terminal stays empty.
  EXPECT_EQ(game.wait_for_row("Press any key to Continue...", 0), 0);
  EXPECT_EQ(row_text(game.last(), 25).size(), 0u) << game.screen_text();
  game.type("ea");
  ASSERT_NE(game.wait_for_row("> EA"), 0) << game.screen_text();
  game.keys("C-c");
  ASSERT_NE(game.wait_for_row("EXIT=0"), 0) << game.screen_text();
  EXPECT_NE(game.wait_for_row(sane_modes, 5), 0) << game.screen_text();
}

// SIGTERM ends the game the orderly way (exit code 0, as a closed window);
// a crash signal still ends it as a crash, but with the terminal put back.
TEST(TerminalGameTest, SignalsLeaveASaneTerminal) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    int signal;
    const char* exit_line;
  } cases[] = {{SIGTERM, "EXIT=0"}, {SIGSEGV, "EXIT=139"}};
  for (const auto& c : cases) {
    TmuxGame game(80, 25);
    ASSERT_EQ(game.wait_for_row("Press any key to Continue...", 15), 15) << game.screen_text();
    const pid_t pid = game.game_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, c.signal), 0);
    ASSERT_NE(game.wait_for_row(c.exit_line), 0) << c.signal << "\n" << game.screen_text();
    EXPECT_NE(game.wait_for_row(sane_modes, 5), 0) << c.signal << "\n" << game.screen_text();
  }
}

TEST(TerminalGameTest, ASmallTerminalWaitsUntilItIsLargeEnough) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TmuxGame game(60, 20);
  ASSERT_NE(game.wait_for_part("This terminal is 60x20"), 0) << game.screen_text();
  // Keys typed now do not reach the game.
  game.keys("Space");
  std::this_thread::sleep_for(300ms);
  game.tmux("resize-window -t 0 -x 80 -y 25");
  ASSERT_EQ(game.wait_for_row("Press any key to Continue...", 15), 15) << game.screen_text();
  game.keys("Space");
  ASSERT_TRUE(game.wait_until_blank()) << game.screen_text();
  game.keys("C-c");
  ASSERT_NE(game.wait_for_row("EXIT=0"), 0) << game.screen_text();
}

// Where the terminal has 8 colours the bright ones become their nearest:
// the introduction's dark grey is drawn light grey, yellow as bold brown.
TEST(TerminalGameTest, AnEightColourTerminalGetsTheNearestColours) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TmuxGame game(80, 25, "screen");
  const int row = game.wait_for_row("Press any key to Continue...", 15);
  ASSERT_EQ(row, 15) << game.screen_text();
  EXPECT_EQ(cell_at(game.last(), row, 1).fg, 7);
  EXPECT_FALSE(cell_at(game.last(), row, 1).bold);
  game.keys("C-c");
  ASSERT_NE(game.wait_for_row("EXIT=0"), 0) << game.screen_text();
}

// The error dialog, raised by a test program, drawn over the screen and
// answered with the keys: Y goes on with the next statement, N ends the
// program through its normal shutdown.
TEST(TerminalGameTest, ErrorDialogIsAnsweredYesThenNoWithKeys) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  char log_path[] = "/tmp/gf-terminal-dialog-XXXXXX";
  const int log_fd = mkstemp(log_path);
  ASSERT_GE(log_fd, 0);
  close(log_fd);
  TmuxGame game(80, 25, "tmux-256color", "--terminal error_dialog", GF_HARNESS_PATH,
                std::string("GF_HARNESS_LOG=") + log_path);
  ASSERT_NE(game.wait_for_part("Unhandled Error #5"), 0) << game.screen_text();
  EXPECT_NE(game.wait_for_part("Line: 120 (in main module)", 1), 0) << game.screen_text();
  EXPECT_NE(game.wait_for_part("Illegal function call", 1), 0) << game.screen_text();
  EXPECT_NE(game.wait_for_part("Continue?", 1), 0) << game.screen_text();
  game.keys("y");
  ASSERT_NE(game.wait_for_part("Line: 122 (in main module)"), 0) << game.screen_text();
  game.keys("n");
  ASSERT_NE(game.wait_for_part("EXIT=0"), 0) << game.screen_text();
  EXPECT_NE(game.wait_for_part(sane_modes, 2), 0) << game.screen_text();

  std::ifstream log(log_path);
  const std::string report((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  unlink(log_path);
  EXPECT_NE(report.find("CONTINUED\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("CONTINUED_AGAIN"), std::string::npos) << report;
  EXPECT_NE(report.find("EXIT code=0 acks=3 closing=1"), std::string::npos) << report;
}

// A harness run in the terminal front end whose report goes to a file of
// its own, read back once the test is done.
class HarnessLog {
 public:
  HarnessLog() {
    char path[] = "/tmp/gf-terminal-end-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    path_ = path;
  }
  ~HarnessLog() { unlink(path_.c_str()); }
  std::string environment() const { return "GF_HARNESS_LOG=" + path_; }
  std::string text() const {
    std::ifstream log(path_);
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

// SIGTERM, or the terminal itself going away, while a box waits for the
// player: the box gives up and the program ends the orderly way, exit code
// 0 and the terminal as it was, whether the box was raised by the program
// thread (the error dialog) or by the control thread (an alert).
TEST(TerminalEndTest, SigtermWhileABoxIsUpEndsAtOnceWithASaneTerminal) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* scenario;
    const char* box_text;
  } cases[] = {{"error_dialog", "Unhandled Error #5"}, {"control_thread_alert", "The lock keys cannot be read"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    HarnessLog log;
    TmuxGame game(80, 25, "tmux-256color", std::string("--terminal ") + c.scenario, GF_HARNESS_PATH,
                  log.environment());
    ASSERT_NE(game.wait_for_part(c.box_text), 0) << game.screen_text();
    const pid_t pid = game.game_pid();
    ASSERT_GT(pid, 0);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(process_gone_within(pid, 5000ms)) << game.screen_text();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    std::printf("%s: SIGTERM to the end of the process: %lld ms\n", c.scenario, static_cast<long long>(ms.count()));
    ASSERT_NE(game.wait_for_row("EXIT=0"), 0) << game.screen_text();
    EXPECT_NE(game.wait_for_row(sane_modes, 5), 0) << game.screen_text();
    EXPECT_NE(log.text().find("EXIT code=0 acks=3 closing=1"), std::string::npos) << log.text();
  }
}

TEST(TerminalEndTest, TheTerminalClosedUnderTheDialogEndsTheProgram) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  HarnessLog log;
  TmuxGame game(80, 25, "tmux-256color", "--terminal error_dialog", GF_HARNESS_PATH, log.environment());
  ASSERT_NE(game.wait_for_part("Unhandled Error #5"), 0) << game.screen_text();
  const pid_t pid = game.game_pid();
  ASSERT_GT(pid, 0);
  game.tmux("kill-pane -t 0");
  EXPECT_TRUE(process_gone_within(pid, 5000ms)) << "still running after its terminal closed";
  EXPECT_NE(log.text().find("EXIT code=0"), std::string::npos) << log.text();
}

// SIGTERM once the terminal is raw but before the first frame: our handler
// is already in place, so the program ends the orderly way and the
// terminal's modes come back.
TEST(TerminalEndTest, SigtermDuringStartUpLeavesASaneTerminal) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  HarnessLog log;
  TmuxGame game(80, 25, "tmux-256color", "--terminal signal_during_startup", GF_HARNESS_PATH, log.environment());
  ASSERT_NE(game.wait_for_row("EXIT=0"), 0) << game.screen_text();
  EXPECT_NE(game.wait_for_row(sane_modes, 5), 0) << game.screen_text();
  EXPECT_NE(log.text().find("EXIT code=0"), std::string::npos) << log.text();
}

// A transcript on a pipe whose reader leaves early: the game plays on in
// the terminal (a broken pipe once ended it with SIGPIPE in the alternate
// screen), tells of the lost transcript once the terminal is back, and its
// exit status says so.
TEST(TerminalEndTest, ATranscriptPipeThatClosesNeverEndsTheGame) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  char folder[] = "/tmp/gf-pipe-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/transcript";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader takes the first line, then goes, like `head -n 1`.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  TmuxGame game(80, 25, "tmux-256color", "--terminal --transcript " + fifo);
  pollfd ready{reader, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10000), 1) << game.screen_text();
  char first[64];
  EXPECT_GT(read(reader, first, sizeof first), 0);
  close(reader);
  reach_first_prompt(game);
  game.type("look");
  game.keys("Enter");
  ASSERT_NE(game.wait_for_row("PRESS ANY KEY..."), 0) << game.screen_text();
  game.keys("C-c");
  ASSERT_NE(game.wait_for_row("EXIT=2"), 0) << game.screen_text();
  EXPECT_NE(game.wait_for_row(sane_modes, 5), 0) << game.screen_text();
  // Told after the game, on the terminal's own screen (wrapped at its width).
  std::string told = game.screen_text();
  told.erase(std::remove(told.begin(), told.end(), '\n'), told.end());
  EXPECT_NE(told.find("greyfallow: the transcript file " + fifo + " could not be written (Broken pipe)"),
            std::string::npos)
      << game.screen_text();
  unlink(fifo.c_str());
  rmdir(folder);
}

}  // namespace

namespace {

// --- the plain stream in a terminal ----------------------------------------------------

int rows_reading(const Grid& grid, const std::string& text) {
  int n = 0;
  for (size_t r = 0; r < grid.size(); ++r) n += row_text(grid, r) == text ? 1 : 0;
  return n;
}

// Waits until `count` rows read exactly `text`.
bool wait_for_rows(TmuxGame& game, const std::string& text, int count, double seconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (rows_reading(game.capture(), text) >= count) return true;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// The cursor's column and row, 0-based.
std::pair<int, int> cursor_of(TmuxGame& game) {
  int x = -1, y = -1;
  std::sscanf(game.tmux("display -p -t 0 '#{cursor_x} #{cursor_y}'").c_str(), "%d %d", &x, &y);
  return {x, y};
}

// Past the two introduction screens of the plain stream, at its first
// command prompt.
void reach_plain_prompt(TmuxGame& game) {
  ASSERT_NE(game.wait_for_row("Press any key to Continue...", 15), 0) << game.screen_text();
  game.keys("Enter");
  ASSERT_NE(game.wait_for_row("(Press Enter to go on.)"), 0) << game.screen_text();
  game.keys("Enter");
  ASSERT_NE(game.wait_for_row("If you are stuck just type HELP."), 0) << game.screen_text();
  ASSERT_NE(game.wait_for_row(">"), 0) << game.screen_text();
}

// --plain in a real terminal edits its line: Home, End and Left move in
// it, Backspace deletes where the cursor is, and Up brings back the last
// command. None of the keys types letters of its own.
TEST(PlainTerminalTest, ALineIsEditedWithTheCursorKeysAndUpBringsBackTheLastCommand) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TmuxGame game(80, 25, "tmux-256color", "--plain");
  reach_plain_prompt(game);
  game.type("ok");
  game.keys("Home");
  game.type("lo");
  game.keys("End");
  game.keys("Left");
  game.keys("BSpace");
  game.type("o");
  ASSERT_NE(game.wait_for_row("> look"), 0) << game.screen_text();
  EXPECT_EQ(cursor_of(game).first, 5) << "the cursor stands on the k";
  game.keys("Enter");
  ASSERT_NE(game.wait_for_row("PRESS ANY KEY..."), 0) << game.screen_text();
  EXPECT_EQ(rows_reading(game.last(), "SOUTH"), 1) << game.screen_text();
  game.keys("Enter");
  ASSERT_NE(game.wait_for_row(">"), 0) << game.screen_text();
  game.keys("Up");
  ASSERT_TRUE(wait_for_rows(game, "> look", 2)) << game.screen_text();
  game.keys("Enter");
  ASSERT_TRUE(wait_for_rows(game, "PRESS ANY KEY...", 2)) << game.screen_text();
  EXPECT_EQ(rows_reading(game.capture(), "SOUTH"), 2) << game.screen_text();
  game.keys("Enter");
  ASSERT_NE(game.wait_for_row(">"), 0) << game.screen_text();
  game.keys("C-d");
  ASSERT_NE(game.wait_for_row("EXIT=0"), 0) << game.screen_text();
  EXPECT_NE(game.wait_for_row(sane_modes, 5), 0) << game.screen_text();
}

// The time runs out while a command is half typed: the ending takes the
// line's place, and the line comes back below it as it was, the cursor
// where it stood. The game's harness moves the clock.
TEST(PlainTerminalTest, TheTimeOutEndingIsWrittenAboveAHalfTypedLine) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  char script[] = "/tmp/gf-plain-timeout-XXXXXX";
  const int fd = mkstemp(script);
  ASSERT_GE(fd, 0);
  const std::string lines = "wait_input\nsleep 5000\nset_remaining 1\n";
  ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(fd);
  TmuxGame game(80, 25, "tmux-256color", std::string("--plain --script ") + script, GF_GAME_HARNESS_PATH);
  reach_plain_prompt(game);
  game.type("hal");
  game.keys("Left");
  ASSERT_NE(game.wait_for_row("> hal", 3), 0) << "typed before the time ran out\n" << game.screen_text();
  const int ending = game.wait_for_part("Time has run out.", 15);
  ASSERT_NE(ending, 0) << game.screen_text();
  const int press = game.wait_for_row("Press any key to continue");
  ASSERT_GT(press, ending) << game.screen_text();
  const int line = game.wait_for_row("> hal");
  EXPECT_EQ(line, press + 1) << game.screen_text();
  EXPECT_EQ(rows_reading(game.last(), "> hal"), 1) << game.screen_text();
  EXPECT_EQ(cursor_of(game), std::make_pair(4, line - 1)) << "the cursor stands on the l";
  game.keys("Enter");
  ASSERT_NE(game.wait_for_row("EXIT=0"), 0) << game.screen_text();
  EXPECT_NE(game.wait_for_row(sane_modes, 5), 0) << game.screen_text();
  unlink(script);
}

// Every way the game ends gives the terminal its modes back, a line half
// typed staying on its row.
TEST(PlainTerminalTest, EveryEndGivesTheTerminalBack) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* what;
    const char* typed;
    const char* keys;
    int signal;
  } cases[] = {
      {"Ctrl+D at the prompt", "", "C-d", 0},
      {"/quit", "/quit", "Enter", 0},
      {"END", "q", "Enter", 0},
      {"SIGTERM", "hal", "", SIGTERM},
      {"SIGINT", "hal", "", SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxGame game(80, 25, "tmux-256color", "--plain");
    reach_plain_prompt(game);
    game.type(c.typed);
    if (*c.keys != '\0') game.keys(c.keys);
    if (std::string(c.what) == "END") {
      ASSERT_NE(game.wait_for_row("Press any key to continue"), 0) << game.screen_text();
      game.keys("Enter");
    }
    if (c.signal != 0) {
      ASSERT_NE(game.wait_for_row(std::string("> ") + c.typed), 0) << game.screen_text();
      const pid_t pid = game.game_pid();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, c.signal), 0);
    }
    ASSERT_NE(game.wait_for_row("EXIT=0"), 0) << game.screen_text();
    EXPECT_NE(game.wait_for_row(sane_modes, 5), 0) << game.screen_text();
    if (c.signal != 0) {
      const int exit_row = game.wait_for_row("EXIT=0");
      EXPECT_EQ(row_text(game.last(), static_cast<size_t>(exit_row - 2)), "> hal") << game.screen_text();
    }
  }
}

}  // namespace
