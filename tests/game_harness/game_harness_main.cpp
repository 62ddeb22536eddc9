// gf_game_harness [--script FILE | -e SCRIPT] [--time-of-day HH:MM:SS] [--clock-scale K] [--plain]
//                 [--transcript FILE] [-- GAME ARGS...]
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
//   timeout SECONDS      limit of the waits that follow (default 15)
//   say TEXT             prints TEXT (a mark for a test that watches the output)
//   close                a close request, as the window's close button makes
//   break / pause        Ctrl+Break / the Pause key, as key intake gets them
//   wait_paused          until the program is held by Pause
//   wait_key_wait        until the program polls in a key wait, past its flush
//                        (END's too, but not with --plain, whose stream watches the polls)
//   wait_box             until a message box answered "wait" or "hold" is showing
//   release_box          answers the held box with Yes
//   queues               "QUEUES events=E buffer=B scan_codes=S": what waits to be read
//   flood N              N key presses and releases (x and Backspace) at once
//   keep_time SECONDS    the game's deadline moved to SECONDS from now
//   soak TURNS           TURNS commands of varied play (see soak_cycle), then
//                        "SOAK ..." with the figures the probe gathered
// Options: --clock-scale K runs every runtime clock and sleep K times faster
// than real time (the driver's own pauses shrink with it). --plain makes the
// plain stream the front end (standard input and output are the player's),
// and the driver's lines go to standard error instead. --transcript FILE
// keeps a transcript as the game's own option does.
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
#include <unistd.h>
#include <vector>

#include "frontends/plain/plain_front_end.h"
#include "frontends/transcript/transcript_file.h"
#include "game/game_module.h"
#include "runtime/core/low_memory.h"
#include "runtime/core/message_box.h"
#include "runtime/core/shared_flags.h"
#include "runtime/display/frame_production.h"
#include "runtime/display/renderer_state.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/keyboard/key_buffer.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/lifecycle/startup.h"
#include "runtime/lifecycle/timing.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/strings/string_storage.h"
#include "tests/support/answered_boxes.h"

namespace {

FILE* said_to = stdout;

template <class... Args>
void say(const char* format, Args... args) {
  if constexpr (sizeof...(Args) == 0)
    std::fputs(format, said_to);  // a plain line: no format to read
  else
    std::fprintf(said_to, format, args...);
  std::fputc('\n', said_to);
  std::fflush(said_to);
}

double real_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Real time plus an offset the driver moves, so TIMER can jump half an hour
// while everything else keeps running in real time. Held, it stands still.
// With a scale above 1 the runtime's time runs that many times faster than
// real time and its sleeps are that much shorter, so long runs of play
// (whose pace is set by the game's 30 passes a second) take less time.
class DriverClock : public ClockSource {
 public:
  DriverClock() : start_us_(real_us()) {}
  int64_t now_ms() override {
    if (held_.load(std::memory_order_acquire)) return held_at_.load(std::memory_order_acquire);
    return (real_us() - start_us_) * scale_ / 1000 + offset_.load(std::memory_order_acquire);
  }
  void sleep_ms(int ms) override {
    if (ms <= 0) {
      std::this_thread::yield();
      return;
    }
    const int64_t ns = static_cast<int64_t>(ms) * 1000000 / scale_;
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  // Before the runtime starts only.
  void set_scale(int scale) { scale_ = std::max(1, scale); }
  int scale() const { return scale_; }
  void advance(int64_t ms) {
    if (held_.load()) held_at_.fetch_add(ms);
    offset_.fetch_add(ms);
  }
  void hold() {
    held_at_.store(now_ms());
    held_.store(true, std::memory_order_release);
  }
  void release() {
    offset_.store(held_at_.load() - (real_us() - start_us_) * scale_ / 1000);
    held_.store(false, std::memory_order_release);
  }

 private:
  static int64_t real_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  }
  const int64_t start_us_;
  int scale_ = 1;
  std::atomic<int64_t> offset_{0};
  std::atomic<bool> held_{false};
  std::atomic<int64_t> held_at_{0};
};

DriverClock driver_clock;

// A pause of the driver's in game time: as long as `ms` is to the runtime.
void game_pause(int ms) {
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(ms) * 1000 / driver_clock.scale()));
}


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
    // The clock row may differ, but a pass caught after it restored the
    // page and before it printed the clock shows that row blank.
    if (same && now[1] != last[1] && (rtrim(now[1]).empty() || rtrim(last[1]).empty())) same = false;
    if (same) return now;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  return last;
}

void dump() {
  const auto screen = stable_screen();
  for (int r = 1; r <= rows; ++r) say("ROW %02d|%s|", r, screen[static_cast<size_t>(r - 1)].c_str());
}

// Entries into the command input, counted by the statement probe once the
// input's flush is over, so keys pressed from then on are the command's.
std::atomic<long> input_entries{0};
std::atomic<bool> program_started{false};

// --- the statement probe ------------------------------------------------------------

// The harness builds the game with a probe at the end of every statement. It
// runs on the program thread, so it may read string storage and write the
// game's variables between two statements without racing the program.
struct ProbeFigures {
  std::atomic<uint64_t> statements{0};
  std::atomic<uint64_t> temp_faults{0};      // statements that left a temporary behind
  std::atomic<uint32_t> first_fault_line{0};
  std::atomic<uint64_t> heap_size_max{0};
  std::atomic<uint64_t> heap_used_max{0};
  std::atomic<uint64_t> heap_used_now{0};
  std::atomic<uint32_t> live_strings_max{0};
  std::atomic<uint32_t> heap_slots_max{0};
  std::atomic<uint32_t> temp_capacity_max{0};
  std::atomic<uint64_t> descriptor_blocks_max{0};
  std::atomic<int64_t> pending_remaining_ms{-1};  // keep_time's request, -1 when none
  // The line a key wait is polling on, once it has polled a few times (the
  // flush before it is over); 0 while the program is doing anything else.
  std::atomic<uint32_t> polling_line{0};
  // END's prompt has flushed the keys typed before it and waits for one.
  std::atomic<bool> end_waits{false};
  uint32_t last_line = 0, repeats = 0;  // program thread only
  bool entering_input = false;           // program thread only
};
ProbeFigures probe;

template <class T, class V>
void raise_to(std::atomic<T>& max, V value) {
  if (static_cast<T>(value) > max.load(std::memory_order_relaxed)) max.store(static_cast<T>(value), std::memory_order_relaxed);
}

// --- the driver -------------------------------------------------------------------

AnsweredBoxes* boxes = nullptr;
// Generous: with both cores busy elsewhere, a wait that takes a second alone
// can take several. A stuck game still fails well inside the test's own
// limit.
double wait_limit_s = 15;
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

// Off while the soak plays: each of its waits is either exact (the command
// input's entry, a key wait seen polling) or followed by one that is.
bool settle_after_waits = true;

template <class Test>
bool wait_until(Test test) {
  const double end = real_seconds() + wait_limit_s;
  while (real_seconds() < end) {
    if (test()) {
      // A key wait begins by throwing away keys already waiting; let it get
      // past that before the script presses anything. Getting past it is a
      // matter of the program thread being scheduled, so a faster clock
      // does not make it shorter.
      if (settle_after_waits) {
        game_pause(30);
        if (driver_clock.scale() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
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

void run_line(const std::string& line);

long resident_kb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One round of the first four locations from the entranceway and back: a
// reply waiting for a key, HELP, INVENTORY, text typed and erased before a
// move, two moves, two answers from LISA, three moves home and a command the
// game does not know. Each entry is one turn.
const std::vector<std::vector<std::string>> soak_cycle = {
    {"type LOOK", "key enter", "wait_row 3 PRESS ANY KEY...", "wait_key_wait", "key any", "wait_input"},
    {"type HELP", "key enter", "wait_row 15 PRESS ANY KEY...", "wait_key_wait", "key any", "wait_input"},
    {"type INVENTORY", "key enter", "wait_row 4 PRESS ANY KEY...", "wait_key_wait", "key any", "wait_input"},
    {"type XYZZY", "key backspace", "key backspace", "key backspace", "key backspace", "key backspace",
     "type S", "key enter", "wait_input"},
    {"type E", "key enter", "wait_input"},
    {"type S", "key enter", "wait_input"},
    {"type TALK TO LISA", "key enter", "wait_row 1 May I help you?", "wait_key_wait", "key any", "wait_input"},
    {"type DID YOU SEE A COP RECENTLY", "key enter",
     "wait_row 1 Yeah, a few minutes ago. He seems like he was in a hurry.", "wait_key_wait", "key any", "wait_input"},
    {"type N", "key enter", "wait_input"},
    {"type W", "key enter", "wait_input"},
    {"type N", "key enter", "wait_input"},
    {"type DANCE", "key enter", "wait_input"},
};

// Plays `turns` commands from the entranceway's command input and reports
// what the probe saw. Figures "at warm-up" are taken after the first tenth
// of the turns, so what grows after that shows as a difference.
void soak(long turns) {
  const double t0 = real_seconds();
  const long warm_turn = std::max(1L, turns / 10);
  uint64_t heap_warm = 0, blocks_warm = 0, used_warm = 0;
  uint32_t live_warm = 0, slots_warm = 0;
  long rss_warm = 0, rss_max = 0;
  for (long turn = 0; turn < turns; ++turn) {
    const auto& lines = soak_cycle[static_cast<size_t>(turn) % soak_cycle.size()];
    // Half an hour is about 9,000 turns: the clock is put back a little every round.
    if (turn % static_cast<long>(soak_cycle.size()) == 0) run_line("keep_time 1500");
    settle_after_waits = false;
    for (const auto& l : lines) run_line(l);
    settle_after_waits = true;
    if (turn + 1 == warm_turn) {
      heap_warm = probe.heap_size_max.load();
      used_warm = probe.heap_used_max.load();
      live_warm = probe.live_strings_max.load();
      slots_warm = probe.heap_slots_max.load();
      blocks_warm = probe.descriptor_blocks_max.load();
      rss_warm = resident_kb();
    }
    if (turn + 1 > warm_turn) rss_max = std::max(rss_max, resident_kb());
    if ((turn + 1) % warm_turn == 0)
      say("SOAK_AT turn=%ld rss_kb=%ld heap_used=%llu", turn + 1, resident_kb(),
          static_cast<unsigned long long>(probe.heap_used_now.load()));
  }
  say("SOAK turns=%ld statements=%llu temp_faults=%llu seconds=%.1f", turns,
      static_cast<unsigned long long>(probe.statements.load()),
      static_cast<unsigned long long>(probe.temp_faults.load()), real_seconds() - t0);
  say("SOAK_WARM heap_size=%llu heap_used_max=%llu live_max=%u slots_max=%u descriptor_blocks=%llu rss_kb=%ld",
      static_cast<unsigned long long>(heap_warm), static_cast<unsigned long long>(used_warm), live_warm,
      slots_warm, static_cast<unsigned long long>(blocks_warm), rss_warm);
  say("SOAK_END heap_size=%llu heap_used_max=%llu live_max=%u slots_max=%u descriptor_blocks=%llu rss_kb=%ld "
      "rss_kb_max=%ld temp_capacity_max=%u",
      static_cast<unsigned long long>(probe.heap_size_max.load()),
      static_cast<unsigned long long>(probe.heap_used_max.load()), probe.live_strings_max.load(),
      probe.heap_slots_max.load(), static_cast<unsigned long long>(probe.descriptor_blocks_max.load()),
      resident_kb(), rss_max, probe.temp_capacity_max.load());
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
      game_pause(type_gap_ms);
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
    game_pause(ms);
  } else if (command == "say") {
    std::string text;
    std::getline(in >> std::ws, text);
    say("%s", text.c_str());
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
    const double c0 = process_cpu_seconds(), t0 = real_seconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    const double c1 = process_cpu_seconds(), t1 = real_seconds();
    say("CPU %s %.1f", label.c_str(), 100 * (c1 - c0) / (t1 - t0));
  } else if (command == "latency") {
    int count = 0, row = 0, col = 0;
    in >> count >> row >> col;
    latency(count, row, col);
  } else if (command == "timeout") {
    in >> wait_limit_s;
  } else if (command == "close") {
    window_close_requested();
  } else if (command == "break") {
    press(key::break_key);
  } else if (command == "pause") {
    press(key::pause);
  } else if (command == "wait_paused") {
    // Paused means the flag is up and no statement runs for a while.
    if (!wait_until([] {
          if (shared_flags.suspended.load() == 0) return false;
          const uint64_t before = probe.statements.load();
          game_pause(100);
          return shared_flags.suspended.load() != 0 && probe.statements.load() == before;
        }))
      fail(line);
  } else if (command == "wait_key_wait") {
    if (!wait_until([] { return probe.polling_line.load(std::memory_order_acquire) != 0 || probe.end_waits.load(); }))
      fail(line);
  } else if (command == "wait_box") {
    if (!wait_until([] { return boxes && boxes->waiting(); })) fail(line);
  } else if (command == "release_box") {
    if (boxes) boxes->release();
  } else if (command == "queues") {
    const uint32_t waiting_events = key_events_waiting();
    uint32_t scan_codes = 0;
    {
      std::lock_guard<std::mutex> hold(keyboard.scan_code_queue.mutex);
      scan_codes = keyboard.scan_code_queue.count;
    }
    say("QUEUES events=%u buffer=%d scan_codes=%u", waiting_events, key_buffer_count(), scan_codes);
  } else if (command == "flood") {
    long count = 0;
    in >> count;
    const double t0 = real_seconds();
    for (long i = 0; i < count; ++i) press(i % 2 ? 8 : 'x');
    say("FLOOD keys=%ld seconds=%.2f", count, real_seconds() - t0);
  } else if (command == "keep_time") {
    double seconds = 0;
    in >> seconds;
    probe.pending_remaining_ms.store(std::llround(seconds * 1000), std::memory_order_release);
    if (!wait_until([] { return probe.pending_remaining_ms.load(std::memory_order_acquire) < 0; })) fail(line);
  } else if (command == "soak") {
    long turns = 0;
    in >> turns;
    soak(turns);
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

}  // namespace

void statement_probe(uint32_t line, uint32_t temp_base) {
  probe.statements.fetch_add(1, std::memory_order_relaxed);
  // The command input starts at line 416 and, past its flush, begins its
  // loop at 425.
  if (line == 416) probe.entering_input = true;
  if (line == 425 && probe.entering_input) {
    probe.entering_input = false;
    input_entries.fetch_add(1, std::memory_order_release);
  }
  // A key wait's flush loop ends at most two statement ends after the key
  // buffer runs empty, and the wait after it is a line of its own; so three
  // in a row at one line with nothing in the buffer is the wait polling.
  const bool buffer_empty = key_buffer_count() == 0;
  probe.repeats = line == probe.last_line && buffer_empty ? probe.repeats + 1 : (buffer_empty ? 1 : 0);
  probe.last_line = line;
  const uint32_t polling = probe.repeats >= 3 ? line : 0;
  if (probe.polling_line.load(std::memory_order_relaxed) != polling)
    probe.polling_line.store(polling, std::memory_order_release);
  if (temp_count() != temp_base) {
    if (probe.temp_faults.fetch_add(1, std::memory_order_relaxed) == 0)
      probe.first_fault_line.store(line, std::memory_order_relaxed);
  }
  raise_to(probe.heap_size_max, string_heap_size());
  probe.heap_used_now.store(string_heap_used(), std::memory_order_relaxed);
  raise_to(probe.heap_used_max, probe.heap_used_now.load(std::memory_order_relaxed));
  raise_to(probe.live_strings_max, string_heap_live_count());
  raise_to(probe.heap_slots_max, string_heap_list_count());
  raise_to(probe.temp_capacity_max, temp_list_capacity());
  raise_to(probe.descriptor_blocks_max, descriptor_blocks_obtained());
  const int64_t remaining = probe.pending_remaining_ms.load(std::memory_order_acquire);
  if (remaining >= 0 && game::deadline && *game::deadline != 0) {
    *game::deadline = (time_of_day_ms() + remaining) / 1000.0;
    probe.pending_remaining_ms.store(-1, std::memory_order_release);
  }
}

namespace {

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
  bool plain = false;
  std::string transcript;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--script" && i + 1 < argc) {
      std::ifstream f(argv[++i]);
      std::stringstream s;
      s << f.rdbuf();
      script = s.str();
    } else if (a == "-e" && i + 1 < argc) {
      script = argv[++i];
    } else if (a == "--clock-scale" && i + 1 < argc) {
      driver_clock.set_scale(std::atoi(argv[++i]));
    } else if (a == "--time-of-day" && i + 1 < argc) {
      int h = 0, m = 0, s = 0;
      std::sscanf(argv[++i], "%d:%d:%d", &h, &m, &s);
      time_of_day_setting = static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 1000);
    } else if (a == "--plain") {
      plain = true;
      said_to = stderr;
    } else if (a == "--transcript" && i + 1 < argc) {
      transcript = argv[++i];
    } else if (a == "--") {
      for (++i; i < argc; ++i) game_argv.push_back(argv[i]);
    } else {
      std::fprintf(stderr, "gf_game_harness: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  std::istringstream lines(script);
  for (std::string l; std::getline(lines, l);) script_lines.push_back(l);

  static AnsweredBoxes answered(std::getenv("GF_BOX_ANSWERS"), [](const std::string& line) { say("%s", line.c_str()); });
  boxes = &answered;
  set_message_box_backend(&answered);
  add_exit_observer([](int code) {
    say("PROBE statements=%llu temp_faults=%llu first_fault_line=%u",
        static_cast<unsigned long long>(probe.statements.load()),
        static_cast<unsigned long long>(probe.temp_faults.load()), probe.first_fault_line.load());
    say("EXIT code=%d", code);
  });
  set_clock_source(&driver_clock);
  std::thread(driver).detach();
  game_argv.push_back(nullptr);
  RuntimeOptions options;
  options.program_main = program;
  set_keyboard_poll_observer([](KeyboardPoll poll) {
    if (poll == KeyboardPoll::key_wait) probe.end_waits.store(true);
  });
  if (std::string why; !transcript.empty() && !open_transcript_file(transcript, why)) {
    std::fprintf(stderr, "gf_game_harness: %s\n", why.c_str());
    return 2;
  }
  if (plain) use_plain(options);
  runtime_main(static_cast<int>(game_argv.size()) - 1, game_argv.data(), options);
}
