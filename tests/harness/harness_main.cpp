// gf_harness [--window | --desktop | --terminal | --plain] SCENARIO [ARGS...]
//   --window   the freeglut window is the front end (needs DISPLAY)
//   --desktop  the window as the game has it: Pause and Break through the
//              X11 key watcher, lock states from the X server, and message
//              boxes as X11 dialogs once the window exists (scripted before)
//   --terminal the terminal front end, with its own message boxes
//   --plain    the plain text stream, with its own dialogs
//   GF_BOX_ANSWERS=yes,no,ok,fail  answers for the message boxes, in order
//   GF_HARNESS_LOG=FILE  the report lines go to FILE instead of stdout
//   GF_WINDOW_SCALE=N    the window's scale, as --scale N gives the game
// Every message box is printed as "BOX <caption>|<text, newlines as \n>|<style>",
// and the end of the process as "EXIT code=<c> acks=<thread_acks> closing=<closing>".
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "frontends/desktop/desktop.h"
#include "frontends/desktop/glut_window.h"
#include "frontends/desktop/x11_key_state.h"
#include "frontends/plain/plain_front_end.h"
#include "frontends/terminal/terminal_backend.h"
#include "runtime/core/message_box.h"
#include "runtime/lifecycle/startup.h"
#include "runtime/platform/process.h"
#include "tests/harness/harness.h"
#include "tests/support/answered_boxes.h"

// Scenarios for the desktop front end (keyboard_scenarios.cpp).
extern const Scenario keyboard_scenarios[];
extern const int keyboard_scenario_count;
// How soon a wait serves events (wait_latency_scenarios.cpp).
extern const Scenario wait_latency_scenarios[];
extern const int wait_latency_scenario_count;

FILE* harness_out() {
  static FILE* out = [] {
    const char* path = std::getenv("GF_HARNESS_LOG");
    FILE* file = path ? std::fopen(path, "w") : nullptr;
    return file ? file : stdout;
  }();
  return out;
}

namespace {


const Scenario* find_scenario(const char* name) {
  for (int i = 0; i < scenario_count; ++i)
    if (std::strcmp(scenarios[i].name, name) == 0) return &scenarios[i];
  for (int i = 0; i < window_scenario_count; ++i)
    if (std::strcmp(window_scenarios[i].name, name) == 0) return &window_scenarios[i];
  for (int i = 0; i < terminal_scenario_count; ++i)
    if (std::strcmp(terminal_scenarios[i].name, name) == 0) return &terminal_scenarios[i];
  for (int i = 0; i < keyboard_scenario_count; ++i)
    if (std::strcmp(keyboard_scenarios[i].name, name) == 0) return &keyboard_scenarios[i];
  for (int i = 0; i < wait_latency_scenario_count; ++i)
    if (std::strcmp(wait_latency_scenarios[i].name, name) == 0) return &wait_latency_scenarios[i];
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  bool window = false, desktop = false, terminal = false, plain = false;
  if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) {
    window = std::strcmp(argv[1], "--window") == 0;
    desktop = std::strcmp(argv[1], "--desktop") == 0;
    terminal = std::strcmp(argv[1], "--terminal") == 0;
    plain = std::strcmp(argv[1], "--plain") == 0;
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: gf_harness [--window | --desktop | --terminal | --plain] SCENARIO [ARGS...]\n");
    return 2;
  }
  if (const Scenario* scenario = find_scenario(argv[1])) {
    static AnsweredBoxes boxes(std::getenv("GF_BOX_ANSWERS"), [](const std::string& line) { say("%s", line.c_str()); });
    set_message_box_backend(&boxes);
    add_exit_observer([](int code) {
      say("EXIT code=%d acks=%d closing=%d", code, shared_flags.thread_acks.load(), shared_flags.closing.load());
    });
    key_state_query_count = x11_key_state_queries;
    if (scenario->before_startup) scenario->before_startup();
    RuntimeOptions options;
    options.program_main = scenario->program;
    options.handler_runner = scenario->handlers;
    if (const char* scale = std::getenv("GF_WINDOW_SCALE")) set_window_scale_choice(std::atoi(scale));
    if (window) options.front_end = run_glut_window;
    // After before_startup, so that the X server's key states win over a
    // scenario's fixed ones, as they do in the game.
    if (desktop) use_desktop_window(options);
    if (terminal) use_terminal(options);
    if (plain) use_plain(options);
    // The scenario name stands in for the program name, so the remaining
    // arguments are the command line.
    runtime_main(argc - 1, argv + 1, options);
  }
  std::fprintf(stderr, "gf_harness: no scenario named %s\n", argv[1]);
  return 2;
}
