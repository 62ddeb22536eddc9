// Test routines that run on the program thread in place of the game.
#include <atomic>
#include <sys/resource.h>
#include <thread>

#include "runtime/core/errors.h"
#include "runtime/core/key_state.h"
#include "runtime/core/low_memory.h"
#include "runtime/display/frame_production.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/lifecycle/command_line.h"
#include "runtime/lifecycle/display_statements.h"
#include "runtime/lifecycle/on_timer.h"
#include "runtime/lifecycle/program_thread.h"
#include "runtime/lifecycle/timing.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/string_storage.h"
#include "tests/harness/harness.h"

namespace {

// Written by the program thread and read by helper threads. Relaxed order is enough because
// readers only compare two counts and no other data depends on them.
std::atomic<long> statements_run{0};

// A program that keeps executing statements until something stops it.
[[noreturn]] void run_statements_forever() {
  // The line number cycles through 1 to 400: 399 gives 400, and 400 % 400 + 1 gives 1, so it is
  // never 0.
  for (uint32_t line = 1;; line = line % 400 + 1) {
    STATEMENT(line, statements_run.fetch_add(1, std::memory_order_relaxed));
    // One short sleep per 400 statements keeps the loop from taking a whole core. It stands
    // outside STATEMENT, so no event check follows it.
    if (line == 400) sleep_ms(1);
  }
}

// Nothing joins the thread, so the action runs alongside the program thread and must touch only
// data that can be shared. Being a plain function pointer, it accepts only lambdas without
// captures.
void after_ms(int ms, void (*action)()) {
  std::thread([ms, action] {
    sleep_ms(ms);
    action();
  }).detach();
}

// --- program end -----------------------------------------------------------

// A stop request from outside the program (as Ctrl+Break makes one): the
// program runs on until shutdown makes it park at a statement boundary.
void stop_request() {
  say("FIRST_STATEMENT_MS %lld", static_cast<long long>(clock_ms()));
  after_ms(50, [] { shared_flags.stop_requested.store(1); });
  run_statements_forever();
}

// fetch_or sets bit 0 and keeps any other request bits already there.
void close_request() {
  after_ms(100, [] { shared_flags.exit_request.fetch_or(1); });
  run_statements_forever();
}

// The Pause key parks the program between statements; a close request must
// still end it.
void pause_then_close() {
  after_ms(50, [] {
    key_down(key::pause);
    key_up(key::pause);
    // Counting starts right after the key events, so a statement finishing before the program
    // parks is included. While it stays parked, the count stands still over the 200 ms.
    long before = statements_run.load();
    sleep_ms(200);
    long after = statements_run.load();
    say("PAUSED_STATEMENTS %ld", after - before);
    shared_flags.exit_request.fetch_or(1);
  });
  run_statements_forever();
}

// --- errors ----------------------------------------------------------------

void error_dialog() {
  // Both errors are raised before the single event check that ends the statement.
  STATEMENT(120, rt_error(5); rt_error(9));
  STATEMENT(121, say("CONTINUED"));
  STATEMENT(122, rt_error(0));
  STATEMENT(123, say("CONTINUED_AGAIN"));
  STATEMENT(124, shared_flags.stop_requested.store(1));
  for (;;) STATEMENT(125, sleep_ms(1));
}

// The error is raised inside a statement, so its event check runs before the next line.
// immediate_critical calls rt_error with no check after it, so there the call itself must not
// return.
void pending_critical() {
  STATEMENT(77, rt_error(300));
  say("NOT_REACHED");
}

void immediate_critical() {
  rt_error(257);
  say("NOT_REACHED");
}

// --- start-up --------------------------------------------------------------

class CapsLockOn : public KeyStateSource {
 public:
  bool lock_on(LockKey key) override { return key == LockKey::caps; }
  bool held(HeldKey) override { return false; }
};
// Has static storage because the runtime is given its address, which must stay valid after the
// setup function returns.
CapsLockOn caps_lock_on;

void set_caps_lock_on() { set_key_state_source(&caps_lock_on); }

void report_startup_state() {
  say("FLAGS1 %u", peek_shared(mem::keyboard_flags1));
  say("KEYBUFFER %u %u", peek_shared(mem::key_buffer_head), peek_shared(mem::key_buffer_tail));
  StringDescriptor* command = rt_command();
  say("COMMAND [%.*s]", command->length, reinterpret_cast<const char*>(command->data));
  rt_temp_cleanup(1, 0);
  say("START_DIR %s", command_line.start_directory.c_str());
  say("CWD %s", current_directory().c_str());
  say("EXE_DIR %s", folder_of(executable_path()).c_str());
  // The cell is printed with its second byte high: bytes 0x20, 0x07 appear as 0720.
  say("SCREEN width=%d row=%d col=%d cell=%04x", rt_width(0, 0), rt_csrlin(), rt_pos(0),
      low_memory.bytes[mem::text_pages] | low_memory.bytes[mem::text_pages + 1] << 8);
  shared_flags.stop_requested.store(1);
}

// --- threads and timing ----------------------------------------------------

void display_twice() {
  const uint64_t before = frame_production.frames_produced.load();
  rt_display();
  say("AFTER_FIRST autodisplay=%d frames=%llu", shared_flags.autodisplay.load(),
      static_cast<unsigned long long>(frame_production.frames_produced.load() - before));
  // Read again after the report, so a frame produced during printing counts for neither call.
  const uint64_t middle = frame_production.frames_produced.load();
  rt_display();
  say("AFTER_SECOND autodisplay=%d frames=%llu", shared_flags.autodisplay.load(),
      static_cast<unsigned long long>(frame_production.frames_produced.load() - middle));
  shared_flags.stop_requested.store(1);
}

void tick_count() {
  sleep_ms(100);
  // Joins three bytes, lowest first. A day reaches about 1.57 million ticks, too many for two
  // bytes.
  const uint32_t ticks = peek_shared(mem::tick_count) | peek_shared(mem::tick_count + 1) << 8 |
                         peek_shared(mem::tick_count + 2) << 16;
  // 0.0182 ticks per millisecond is 18.2 per second: noon, 43200000 ms, gives 786240. The cast
  // drops the fraction.
  say("TICKS %u EXPECTED %u", ticks, static_cast<uint32_t>(time_of_day_ms() * 0.0182));
  shared_flags.stop_requested.store(1);
}

std::atomic<int> handler_calls{0};

void timer_handler(int32_t handler, int64_t argument) {
  say("HANDLER %d %lld", handler, static_cast<long long>(argument));
  // Counted after printing, so once the waiting loop sees 3, three HANDLER lines are already out.
  handler_calls.fetch_add(1);
}

void on_timer_fires() {
  STATEMENT(1, rt_on_timer(0, 0.05, 7, 42));
  STATEMENT(2, rt_timer_on(0, false));
  // The 5 second limit makes a timer that never fires report a low count instead of hanging.
  // Waiting in 1 ms statements keeps the event checks coming.
  const int64_t start = clock_ms();
  while (handler_calls.load() < 3 && clock_ms() - start < 5000) STATEMENT(3, sleep_ms(1));
  say("CALLS %d", handler_calls.load());
  STATEMENT(4, rt_timer_off(0, false));
  shared_flags.stop_requested.store(1);
  for (;;) STATEMENT(5, sleep_ms(1));
}

// CPU time the whole process uses while the program waits idle.
void idle_cpu() {
  // Lets start-up work settle so that it stays out of the measurement.
  sleep_ms(300);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const int64_t start = clock_ms();
  sleep_ms(3000);
  getrusage(RUSAGE_SELF, &after);
  // User plus system time of all threads, in microseconds.
  auto us = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
  };
  // Microseconds over milliseconds times 1000: 30000 us in 3000 ms prints 1.000. The scale is one
  // core, so several busy threads could exceed 100.
  say("IDLE_CPU_PERCENT %.3f", 100.0 * static_cast<double>(us(after) - us(before)) /
                                   (1000.0 * static_cast<double>(clock_ms() - start)));
  shared_flags.stop_requested.store(1);
}

}  // namespace

// Fields go by position: name, program, before_startup, handlers. The extern declaration in the
// header gives this const array external linkage, which the lookup in main's file needs.
const Scenario scenarios[] = {
    {"stop_request", stop_request, nullptr, nullptr},
    {"close_request", close_request, nullptr, nullptr},
    {"pause_then_close", pause_then_close, nullptr, nullptr},
    {"error_dialog", error_dialog, nullptr, nullptr},
    {"pending_critical", pending_critical, nullptr, nullptr},
    {"immediate_critical", immediate_critical, nullptr, nullptr},
    {"startup_state", report_startup_state, set_caps_lock_on, nullptr},
    {"display_twice", display_twice, nullptr, nullptr},
    {"tick_count", tick_count, nullptr, nullptr},
    {"on_timer_fires", on_timer_fires, nullptr, timer_handler},
    {"idle_cpu", idle_cpu, nullptr, nullptr},
};
const int scenario_count = sizeof scenarios / sizeof scenarios[0];
