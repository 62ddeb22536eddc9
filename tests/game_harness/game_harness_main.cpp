// gf_game_harness [--script FILE | -e SCRIPT] [--time-of-day HH:MM:SS] [-- GAME ARGS...]
//   GF_BOX_ANSWERS=yes,no,ok   answers for the message boxes, in order
//
// The whole runtime, headless, with the real game module as the program: the
// program, timer and control threads run and frames are produced as with a
// window. A driver thread plays the game from a script, one command a line:
//   type TEXT            press and release each character of TEXT
//   key NAME             enter, backspace, space, escape, any, or one character
//   wait_input           until the game next sits in its command input
//   wait_row ROW TEXT    until screen row ROW reads TEXT (trailing blanks ignored)
//   wait_start ROW TEXT  until screen row ROW starts with TEXT
//   wait_filled ROW      until screen row ROW is not blank
//   sleep MS
//   dump                 the 25 rows as "ROW nn|<80 characters>|"
//   attr ROW COL         "ATTR row col hex" of that cell
//   advance SECONDS      move TIMER (and every runtime clock) forward
//   hold / release       stop the clock / let it run on from where it stood
//   set_remaining S      move the clock so the game has S seconds left
//   force_room N         set the game's location (at the command input only)
//   cpu SECONDS LABEL    "CPU label percent" used by the process over SECONDS
//   latency N ROW COL    type N letters at the input, echo expected at ROW COL;
//                        "LATENCY median_ms worst_ms"
//   timeout SECONDS      limit of the waits that follow (default 5)
// Lines starting with # are comments. A wait that runs out prints
// "FAIL <command>" and a dump and ends the process. Message boxes are
// printed as "BOX caption|text|style", the end of the process as
// "EXIT code=<c>".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "game/game_module.h"
#include "runtime/display/frame_production.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/lifecycle/low_memory.h"
#include "runtime/lifecycle/shared_flags.h"
#include "runtime/lifecycle/startup.h"
#include "runtime/lifecycle/timing.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/message_box.h"
#include "tests/support/answered_boxes.h"
#include "runtime/platform/process.h"

namespace {

template <class... Args>
void say(const char* format, Args... args) {
  std::printf(format, args...);
  std::putchar('\n');
  std::fflush(stdout);
}

int64_t real_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

double real_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Real time plus an offset the driver moves, so TIMER can jump half an hour
// while everything else keeps running in real time. Held, it stands still.
class DriverClock : public ClockSource {
 public:
  DriverClock() : start_(real_ms()) {}
  int64_t now_ms() override {
    if (held_.load(std::memory_order_acquire)) return held_at_.load(std::memory_order_acquire);
    return real_ms() - start_ + offset_.load(std::memory_order_acquire);
  }
  void sleep_ms(int ms) override {
    if (ms <= 0) {
      std::this_thread::yield();
      return;
    }
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  void advance(int64_t ms) {
    if (held_.load()) held_at_.fetch_add(ms);
    offset_.fetch_add(ms);
  }
  void hold() {
    held_at_.store(now_ms());
    held_.store(true, std::memory_order_release);
  }
  void release() {
    offset_.store(held_at_.load() - (real_ms() - start_));
    held_.store(false, std::memory_order_release);
  }

 private:
  const int64_t start_;
  std::atomic<int64_t> offset_{0};
  std::atomic<bool> held_{false};
  std::atomic<int64_t> held_at_{0};
};

DriverClock driver_clock;


// --- what the driver sees -------------------------------------------------------

constexpr int columns = 80;
constexpr int rows = 25;

uint8_t cell_byte(int row, int col, int which) {
  const uint32_t at = mem::text_pages + static_cast<uint32_t>(((row - 1) * columns + (col - 1)) * 2 + which);
  return std::atomic_ref<uint8_t>(low_memory.bytes[at]).load(std::memory_order_relaxed);
}

std::string screen_row(int row) {
  std::string s(columns, ' ');
  for (int c = 1; c <= columns; ++c) {
    const uint8_t ch = cell_byte(row, c, 0);
    s[static_cast<size_t>(c - 1)] = ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return s;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A page caught between two statements of the program's redraw would show
// half a pass; two equal readings a moment apart are a finished one. The
// clock row changes every pass and is left out of the comparison.
std::vector<std::string> stable_screen() {
  std::vector<std::string> last;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::vector<std::string> now;
    for (int r = 1; r <= rows; ++r) now.push_back(screen_row(r));
    bool same = !last.empty();
    for (int r = 0; same && r < rows; ++r)
      if (r != 1 && now[static_cast<size_t>(r)] != last[static_cast<size_t>(r)]) same = false;
    if (same) return now;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  return last;
}

void dump() {
  const auto screen = stable_screen();
  for (int r = 1; r <= rows; ++r) say("ROW %02d|%s|", r, screen[static_cast<size_t>(r - 1)].c_str());
}

// The command input shows its first frame by switching the runtime to
// manual display, and switches back when it returns: each switch to manual
// is one entry into the input, flush already done.
std::atomic<long> input_entries{0};
std::atomic<bool> watcher_paused{false};
std::atomic<bool> program_started{false};

void watch_display_mode() {
  int32_t last = 1;
  for (;;) {
    // While the process's CPU is measured the watcher keeps out of it.
    if (watcher_paused.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    const int32_t now = shared_flags.autodisplay.load(std::memory_order_acquire);
    if (now == 0 && last != 0) input_entries.fetch_add(1);
    last = now;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// --- the driver -------------------------------------------------------------------

double wait_limit_s = 5;
long inputs_seen = 0;
int type_gap_ms = 15;

[[noreturn]] void fail(const std::string& command) {
  say("FAIL %s", command.c_str());
  dump();
  process_exit(4);
}

void press(int32_t code) {
  key_down(code);
  key_up(code);
}

int32_t key_named(const std::string& name) {
  if (name == "enter") return 13;
  if (name == "backspace") return 8;
  if (name == "space") return 32;
  if (name == "escape") return 27;
  if (name == "any") return 'x';
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  return 0;
}

template <class Test>
bool wait_until(Test test) {
  const double end = real_seconds() + wait_limit_s;
  while (real_seconds() < end) {
    if (test()) {
      // A key wait begins by throwing away keys already waiting; let it get
      // past that before the script presses anything.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Time from the key press to the first frame produced after its echo is in
// the page. The page is watched without sleeping, so the echo is seen
// before the pass that printed it reaches its frame.
void latency(int count, int row, int col) {
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    // The input takes one key event per pass, so the releases of the last
    // Backspace go first (two passes); then presses land at different
    // points of the 30-per-second cycle.
    std::this_thread::sleep_for(std::chrono::milliseconds(80 + (i * 7) % 33));
    const double t0 = real_seconds();
    press('a');
    uint64_t frames_at_echo = 0;
    for (;;) {
      const uint64_t frames = frame_production.frames_produced.load(std::memory_order_acquire);
      if (cell_byte(row, col, 0) == 'A') {
        frames_at_echo = frames;
        break;
      }
      if (real_seconds() - t0 > wait_limit_s) fail("latency echo");
    }
    while (frame_production.frames_produced.load(std::memory_order_acquire) <= frames_at_echo)
      if (real_seconds() - t0 > wait_limit_s) fail("latency frame");
    ms.push_back((real_seconds() - t0) * 1000);
    press(8);
    if (!wait_until([&] { return cell_byte(row, col, 0) == ' ' || cell_byte(row, col, 0) == 0; }))
      fail("latency erase");
  }
  std::sort(ms.begin(), ms.end());
  say("LATENCY %.1f %.1f", ms[ms.size() / 2], ms.back());
}

void set_remaining(double seconds) {
  const double deadline = game_deadline_for_tests();
  const int64_t target = static_cast<int64_t>(std::llround((deadline - seconds) * 1000)) % 86400000;
  const int64_t now = time_of_day_ms();
  int64_t forward = (target - now) % 86400000;
  if (forward < 0) forward += 86400000;
  driver_clock.advance(forward);
}

void run_line(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  auto rest = [&] {
    std::string r;
    std::getline(in, r);
    return r.empty() ? r : r.substr(1);  // the one space after the word
  };
  if (command.empty() || command[0] == '#') return;
  if (command == "type") {
    for (char c : rest()) {
      press(static_cast<unsigned char>(c));
      std::this_thread::sleep_for(std::chrono::milliseconds(type_gap_ms));
    }
  } else if (command == "key") {
    std::string name;
    in >> name;
    const int32_t code = key_named(name);
    if (!code) fail(line);
    press(code);
  } else if (command == "wait_input") {
    if (!wait_until([] { return input_entries.load() > inputs_seen; })) fail(line);
    inputs_seen = input_entries.load();
  } else if (command == "wait_row" || command == "wait_start") {
    int row = 0;
    in >> row;
    const std::string want = rest();
    const bool whole = command == "wait_row";
    if (!wait_until([&] {
          const std::string have = screen_row(row);
          return whole ? rtrim(have) == rtrim(want) : have.compare(0, want.size(), want) == 0;
        }))
      fail(line);
  } else if (command == "wait_filled") {
    int row = 0;
    in >> row;
    if (!wait_until([&] { return !rtrim(screen_row(row)).empty(); })) fail(line);
  } else if (command == "sleep") {
    int ms = 0;
    in >> ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  } else if (command == "dump") {
    dump();
  } else if (command == "attr") {
    int row = 0, col = 0;
    in >> row >> col;
    say("ATTR %d %d %02x", row, col, cell_byte(row, col, 1));
  } else if (command == "advance") {
    double s = 0;
    in >> s;
    driver_clock.advance(std::llround(s * 1000));
  } else if (command == "hold") {
    driver_clock.hold();
  } else if (command == "release") {
    driver_clock.release();
  } else if (command == "set_remaining") {
    double s = 0;
    in >> s;
    set_remaining(s);
  } else if (command == "force_room") {
    float room = 0;
    in >> room;
    game_force_room_for_tests(room);
  } else if (command == "cpu") {
    double seconds = 1;
    std::string label;
    in >> seconds >> label;
    watcher_paused.store(true);
    const double c0 = process_cpu_seconds(), t0 = real_seconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    const double c1 = process_cpu_seconds(), t1 = real_seconds();
    watcher_paused.store(false);
    say("CPU %s %.1f", label.c_str(), 100 * (c1 - c0) / (t1 - t0));
  } else if (command == "latency") {
    int count = 0, row = 0, col = 0;
    in >> count >> row >> col;
    latency(count, row, col);
  } else if (command == "timeout") {
    in >> wait_limit_s;
  } else {
    fail("unknown command: " + line);
  }
}

std::vector<std::string> script_lines;

void driver() {
  while (!program_started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (const auto& line : script_lines) run_line(line);
  // The script is played; the game should end by itself from here.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  say("STUCK");
  dump();
  process_exit(3);
}

uint32_t time_of_day_setting = 10 * 3600 * 1000;

void program() {
  // A fixed time of day, so no run meets midnight by accident.
  set_time_base(static_cast<uint32_t>(clock_ms()), time_of_day_setting);
  program_started.store(true);
  game_main();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> game_argv{argv[0]};
  std::string script;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--script" && i + 1 < argc) {
      std::ifstream f(argv[++i]);
      std::stringstream s;
      s << f.rdbuf();
      script = s.str();
    } else if (a == "-e" && i + 1 < argc) {
      script = argv[++i];
    } else if (a == "--time-of-day" && i + 1 < argc) {
      int h = 0, m = 0, s = 0;
      std::sscanf(argv[++i], "%d:%d:%d", &h, &m, &s);
      time_of_day_setting = static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 1000);
    } else if (a == "--") {
      for (++i; i < argc; ++i) game_argv.push_back(argv[i]);
    } else {
      std::fprintf(stderr, "gf_game_harness: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  std::istringstream lines(script);
  for (std::string l; std::getline(lines, l);) script_lines.push_back(l);

  static AnsweredBoxes boxes(std::getenv("GF_BOX_ANSWERS"), [](const std::string& line) { say("%s", line.c_str()); });
  set_message_box_backend(&boxes);
  add_exit_observer([](int code) { say("EXIT code=%d", code); });
  set_clock_source(&driver_clock);
  std::thread(watch_display_mode).detach();
  std::thread(driver).detach();
  game_argv.push_back(nullptr);
  RuntimeOptions options;
  options.program_main = program;
  runtime_main(static_cast<int>(game_argv.size()) - 1, game_argv.data(), options);
}
