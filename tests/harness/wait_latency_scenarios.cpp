// How soon a program that waits in rt_limit (as the game's command input
// does, 30 passes a second) serves what reaches it meanwhile, for
// scripts/measure-wait-events. A driver thread makes each kind of event at
// a random moment of the loop and notes when the program has served it:
//   timer   an ON TIMER entry marked due, as the timer thread marks it -> its handler runs
//   error   rt_error from another thread -> the error dialog is shown
//   pause   the Pause key -> the program takes the event and stops
//   resume  a key while paused -> the program runs its next statement
//   key     a letter -> the loop reads it with the key-event function
//   close   the window's close request -> the program thread has parked
//   break   Ctrl+Break -> the program thread has parked
// The first five repeat (the argument is the number of rounds); close and
// break end the process and are measured once per run. Each figure is one
// line "LATENCY <kind> <milliseconds>".
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "runtime/core/errors.h"
#include "runtime/core/message_box.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/lifecycle/command_line.h"
#include "runtime/lifecycle/on_timer.h"
#include "runtime/lifecycle/timing.h"
#include "tests/harness/harness.h"

extern const Scenario wait_latency_scenarios[];
extern const int wait_latency_scenario_count;

namespace {

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What the program thread reports to the driver.
struct WaitProbe {
  std::atomic<int64_t> handler_ran{0};   // steady ns of the last timer handler
  std::atomic<int64_t> box_shown{0};     // ... of the last error dialog
  std::atomic<int64_t> key_read{0};      // ... of the last letter read
  std::atomic<int64_t> pass_ended{0};    // ... of the last pass of the loop
  std::atomic<bool> looping{false};
};
WaitProbe probe;

class TimedBoxes : public MessageBoxBackend {
 public:
  int show(const std::string&, const std::string&, unsigned) override {
    probe.box_shown.store(now_ns());
    return button_yes;
  }
};
TimedBoxes timed_boxes;

void install_timed_boxes() { set_message_box_backend(&timed_boxes); }

void record_handler(int32_t, int64_t) { probe.handler_ran.store(now_ns()); }

// Polls `served` every 50 us until it passes `since`; returns the wait in
// ms, or -1 after two seconds.
template <class Served>
double wait_served(int64_t since, Served served) {
  for (;;) {
    const int64_t at = served();
    if (at > since) return static_cast<double>(at - since) / 1e6;
    if (now_ns() - since > 2'000'000'000) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

void report(const char* kind, double ms) { say("LATENCY %s %.3f", kind, ms); }

// A random moment of the loop's 33 ms period, and then some.
void random_pause(std::mt19937& random) {
  std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(40000, 120000)(random)));
}

void drive_rounds(int rounds) {
  std::mt19937 random(7);
  while (!probe.looping.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int round = 0; round < rounds; ++round) {
    random_pause(random);
    int64_t t0 = now_ns();
    on_timer_entry(0).fired.store(1);
    request_line_event();
    report("timer", wait_served(t0, [] { return probe.handler_ran.load(); }));

    random_pause(random);
    t0 = now_ns();
    rt_error(5);
    report("error", wait_served(t0, [] { return probe.box_shown.load(); }));

    random_pause(random);
    t0 = now_ns();
    key_down(key::pause);
    key_up(key::pause);
    // The program takes the request first thing when it serves it.
    report("pause", wait_served(t0, [] { return shared_flags.event_flag.load() == 0 ? now_ns() : int64_t{0}; }));
    // Paused long enough that the wait restarts its schedule on resuming,
    // and for a random time, so that the key is not in step with anything.
    random_pause(random);
    random_pause(random);
    t0 = now_ns();
    key_down('z');
    key_up('z');
    report("resume", wait_served(t0, [] { return probe.pass_ended.load(); }));

    random_pause(random);
    t0 = now_ns();
    key_down('k');
    key_up('k');
    report("key", wait_served(t0, [] { return probe.key_read.load(); }));
  }
  say("DONE");
  shared_flags.stop_requested.store(1);
}

void drive_end(bool by_break) {
  std::mt19937 random(static_cast<unsigned>(now_ns()));
  while (!probe.looping.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  random_pause(random);
  const int64_t t0 = now_ns();
  if (by_break) {
    key_down(key::break_key);
    key_up(key::break_key);
  } else {
    shared_flags.exit_request.fetch_or(1);
  }
  const auto parked = [] {
    return (shared_flags.thread_acks.load() & ack_program_thread) != 0 ? now_ns() : int64_t{0};
  };
  report(by_break ? "break" : "close", wait_served(t0, parked));
}

// gf_harness wait_event_latency [ROUNDS | close | break]
[[noreturn]] void wait_event_latency() {
  // arguments[0] is the scenario's name, standing in for the program's.
  const std::string what = command_line.arguments.size() > 1 ? command_line.arguments[1] : "20";
  if (what == "close" || what == "break")
    std::thread(drive_end, what == "break").detach();
  else
    std::thread(drive_rounds, std::max(1, std::atoi(what.c_str()))).detach();
  // A handler with an interval nobody waits out: only the driver marks it due.
  STATEMENT(1, rt_on_timer(0, 1e6, 1, 0));
  STATEMENT(2, rt_timer_on(0, false));
  for (;;) {
    STATEMENT(3, rt_limit(30));
    // Every waiting event, so that the letter is never behind a release.
    STATEMENT(4, for (int32_t code; (code = rt_key_event()) != 0;) if (code == 'k') probe.key_read.store(now_ns()));
    STATEMENT(5, probe.pass_ended.store(now_ns()); probe.looping.store(true));
  }
}

}  // namespace

const Scenario wait_latency_scenarios[] = {
    {"wait_event_latency", wait_event_latency, install_timed_boxes, record_handler},
};
const int wait_latency_scenario_count = sizeof wait_latency_scenarios / sizeof wait_latency_scenarios[0];
