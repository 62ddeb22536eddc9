#pragma once
// The child-process harness: the whole runtime with a test routine in place
// of the game module. Scenarios print what they saw on stdout, one line per
// fact, and the tests read those lines.
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/core/shared_flags.h"
#include "runtime/lifecycle/line_event.h"

// One statement as generated code runs it: the work, then the event check.
#define STATEMENT(line, ...)                                              \
  do {                                                                    \
    __VA_ARGS__;                                                          \
    if (shared_flags.event_flag.load(std::memory_order_relaxed))         \
      rt_line_event((line), 0, nullptr);                                  \
  } while (0)

// Where scenarios report: standard output, or the file GF_HARNESS_LOG names
// (the terminal front end owns standard output).
FILE* harness_out();

template <class... Args>
void say(const char* format, Args... args) {
  if constexpr (sizeof...(Args) == 0)
    std::fputs(format, harness_out());  // a plain line: no format to read
  else
    std::fprintf(harness_out(), format, args...);
  std::fputc('\n', harness_out());
  std::fflush(harness_out());
}

struct Scenario {
  const char* name;
  void (*program)();
  void (*before_startup)();  // may be null
  HandlerRunner handlers;    // may be null
};

extern const Scenario scenarios[];
extern const int scenario_count;
// Scenarios meant to run with the window (gf_harness --window ...).
extern const Scenario window_scenarios[];
extern const int window_scenario_count;
// Scenarios for the terminal front end's ways to end (gf_harness --terminal ...).
extern const Scenario terminal_scenarios[];
extern const int terminal_scenario_count;

// The X round trips the key-state source has cost so far, for scenarios
// that report it; set by a harness whose front end has such a source.
extern uint64_t (*key_state_query_count)();
