// Test routines for the ways a program ends in the terminal front end
// (gf_harness --terminal ...): a box on the control thread, and a signal in
// the middle of start-up.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "frontends/terminal/terminal_backend.h"
#include "runtime/core/alerts.h"
#include "runtime/core/key_state.h"
#include "runtime/platform/clock.h"
#include "tests/harness/harness.h"

namespace {

[[noreturn]] void wait_for_the_end() {
  for (;;) STATEMENT(1, sleep_ms(5));
}

// Start-up asks for the three lock states once; the fourth question comes
// from the control thread's first lock-key sync, which this source answers
// with an alert box, as a fault on the display path would.
class AlertingKeyState : public KeyStateSource {
 public:
  bool lock_on(LockKey) override {
    if (asked_.fetch_add(1) == 3) show_alert("The lock keys cannot be read");
    return false;
  }
  bool held(HeldKey) override { return false; }

 private:
  std::atomic<int> asked_{0};
};
AlertingKeyState alerting_key_state;

void control_thread_alert() {
  say("WAITING");
  wait_for_the_end();
}

// The terminal is already raw when SIGTERM arrives, and start-up goes on
// for a while after it.
void signal_during_startup() {
  set_terminal_startup_hook([] {
    kill(getpid(), SIGTERM);
    sleep_ms(200);
  });
}

}  // namespace

const Scenario terminal_scenarios[] = {
    {"control_thread_alert", control_thread_alert, [] { set_key_state_source(&alerting_key_state); }, nullptr},
    {"signal_during_startup", wait_for_the_end, signal_during_startup, nullptr},
};
const int terminal_scenario_count = sizeof terminal_scenarios / sizeof terminal_scenarios[0];
