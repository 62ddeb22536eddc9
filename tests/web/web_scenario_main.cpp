// The test site's program: a harness scenario (tests/harness/scenarios.cpp
// or keyboard_scenarios.cpp) in place of the game, on the web page, picked by the page's address
// (?arg=NAME). Scenario reports and the end of the process go to the page's
// console, one line each, as gf_harness prints them.
#include <cstdio>
#include <cstring>

#include "frontends/web/web_page.h"
#include "runtime/lifecycle/startup.h"
#include "runtime/platform/process.h"
#include "tests/harness/harness.h"

FILE* harness_out() { return stdout; }

// The keyboard scenarios of the desktop tests (keyboard_scenarios.cpp).
extern const Scenario keyboard_scenarios[];
extern const int keyboard_scenario_count;

namespace {

const Scenario* find_scenario(const char* name) {
  for (int i = 0; i < scenario_count; ++i)
    if (std::strcmp(scenarios[i].name, name) == 0) return &scenarios[i];
  for (int i = 0; i < keyboard_scenario_count; ++i)
    if (std::strcmp(keyboard_scenarios[i].name, name) == 0) return &keyboard_scenarios[i];
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const Scenario* chosen = argc >= 2 ? find_scenario(argv[1]) : nullptr;
  if (chosen == nullptr) {
    std::fprintf(stderr, "no such scenario\n");
    return 2;
  }
  RuntimeOptions options;
  options.program_main = chosen->program;
  options.handler_runner = chosen->handlers;
  // Before the page's own observer, which is the last to run.
  add_exit_observer([](int code) {
    say("EXIT code=%d acks=%d closing=%d", code, shared_flags.thread_acks.load(), shared_flags.closing.load());
  });
  use_web_page(options);
  if (chosen->before_startup) chosen->before_startup();
  runtime_main(argc, argv, options);
}
