// Test routines for the harness run with the window (gf_harness --window).
// They print what the program saw; the end-to-end tests look at the
// window itself.
#include <cstring>

#include "runtime/display/renderer_state.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/lifecycle/timing.h"
#include "runtime/platform/clock.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/string_storage.h"
#include "tests/harness/harness.h"

namespace {

void print_text(const char* text, int32_t newline) {
  rt_print(rt_string_literal(text, static_cast<int32_t>(std::strlen(text))), newline);
}

// Waits between statements, so that a close request is served.
void wait_ms(int ms) {
  const int64_t until = clock_ms() + ms;
  while (clock_ms() < until) STATEMENT(0, sleep_ms(5));
}

// Until the window has shown a frame, and a little longer so that the
// reshape after mapping has been drawn too.
void wait_until_shown() {
  while (renderer.swaps.load() == 0) wait_ms(10);
  wait_ms(300);
}

[[noreturn]] void idle_forever() {
  for (;;) wait_ms(100);
}

void report_counts(const char* label) {
  say("%s passes=%llu uploads=%llu draws=%llu swaps=%llu row_uploads=%llu rows=%llu", label,
      static_cast<unsigned long long>(renderer.passes.load()),
      static_cast<unsigned long long>(renderer.uploads.load()),
      static_cast<unsigned long long>(renderer.draws.load()),
      static_cast<unsigned long long>(renderer.swaps.load()),
      static_cast<unsigned long long>(renderer.row_uploads.load()),
      static_cast<unsigned long long>(renderer.uploaded_rows.load()));
}

// A known picture: yellow on blue at row 3, column 5; grey on black on the
// bottom row (printed without a new line, so the page does not scroll).
void print_known_picture() {
  STATEMENT(10, rt_color(14, 1, 0, 3));
  STATEMENT(20, rt_locate(3, 5, 0, 0, 0, 3));
  STATEMENT(30, print_text("Greyfallow window test", 1));
  STATEMENT(40, rt_color(7, 0, 0, 3));
  STATEMENT(50, rt_locate(25, 1, 0, 0, 0, 3));
  STATEMENT(60, print_text("Bottom line", 0));
}

void window_text() {
  print_known_picture();
  wait_until_shown();
  report_counts("SHOWN");
  // An unchanged screen: the display thread sleeps, no pass runs at all.
  wait_ms(2000);
  report_counts("IDLE");
  // A change after the idle spell is drawn at once, with no timer to find it.
  STATEMENT(70, rt_color(10, 0, 0, 3));
  STATEMENT(80, rt_locate(12, 30, 0, 0, 0, 3));
  STATEMENT(90, print_text("Woken", 0));
  const int64_t printed = clock_ms();
  const uint64_t swaps = renderer.swaps.load();
  while (renderer.swaps.load() == swaps && clock_ms() - printed < 5000) wait_ms(1);
  say("PRINT_TO_SWAP_MS %lld", static_cast<long long>(clock_ms() - printed));
  wait_ms(200);
  report_counts("REDRAWN");
  idle_forever();
}

// One cell rewritten 30 times a second, as the countdown clock does: a
// digit at row 2, column 34, white on black, cycling 0-9.
void tick_clock_cell(int step) {
  const char digit[2] = {static_cast<char>('0' + step % 10), 0};
  STATEMENT(100, rt_limit(30));
  STATEMENT(110, rt_color(15, 0, 0, 3));
  STATEMENT(120, rt_locate(2, 34, 0, 0, 0, 3));
  STATEMENT(130, print_text(digit, 0));
}

// The clock cell changing for as long as the window is open (for CPU
// measurements), with the counts every five seconds.
[[noreturn]] void window_clock() {
  print_known_picture();
  wait_until_shown();
  report_counts("SHOWN");
  int64_t next_report = clock_ms() + 5000;
  for (int step = 0;; ++step) {
    tick_clock_cell(step);
    if (clock_ms() >= next_report) {
      report_counts("CLOCK");
      next_report += 5000;
    }
  }
}

// The known picture, then 47 clock changes; once they have been shown,
// one more (the clock shows '7'), and the window is left showing it.
void window_clock_steps() {
  print_known_picture();
  wait_until_shown();
  report_counts("SHOWN");
  for (int step = 0; step < 47; ++step) tick_clock_cell(step);
  // Long enough for production and the renderer to catch up.
  wait_ms(500);
  report_counts("SETTLED");
  tick_clock_cell(47);
  wait_ms(500);
  report_counts("CHANGED");
  idle_forever();
}

// Every key event the program sees, in order.
[[noreturn]] void window_keys() {
  wait_until_shown();
  say("READY");
  for (;;) {
    int32_t code = 0;
    STATEMENT(10, code = rt_key_event());
    if (code != 0) {
      say("KEY %d", code);
    } else {
      STATEMENT(20, sleep_ms(2));
    }
  }
}

}  // namespace

const Scenario window_scenarios[] = {
    {"window_text", window_text, nullptr, nullptr},
    {"window_keys", window_keys, nullptr, nullptr},
    {"window_clock", window_clock, nullptr, nullptr},
    {"window_clock_steps", window_clock_steps, nullptr, nullptr},
};
const int window_scenario_count = sizeof window_scenarios / sizeof window_scenarios[0];
