// The test site's program: a harness scenario (tests/harness/scenarios.cpp)
// in place of the game, on the web page, picked by the page's address
// (?arg=NAME). Scenario reports and the end of the process go to the page's
// console, one line each, as gf_harness prints them.
#include <cstdio>
#include <cstring>

#include "frontends/web/web_page.h"
#include "runtime/lifecycle/startup.h"
#include "runtime/platform/process.h"
#include "tests/harness/harness.h"

FILE* harness_out() { return stdout; }

int main(int argc, char** argv) {
  const Scenario* chosen = nullptr;
  for (int i = 0; argc >= 2 && i < scenario_count; ++i)
    if (std::strcmp(scenarios[i].name, argv[1]) == 0) chosen = &scenarios[i];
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
