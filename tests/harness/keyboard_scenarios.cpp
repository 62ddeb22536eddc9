// Test routines for the desktop front end (gf_harness --desktop): the window
// with the X11 key watcher, the X server's lock states and the X11 dialog.
// Times are printed in microseconds of the system-wide monotonic clock, so
// that a test can set them against moments it observed itself.
#include <chrono>
#include <cstdint>

#include "runtime/core/errors.h"
#include "runtime/core/low_memory.h"
#include "runtime/display/renderer_state.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/platform/clock.h"
#include "runtime/strings/string_storage.h"
#include "tests/harness/harness.h"

extern const Scenario keyboard_scenarios[];
extern const int keyboard_scenario_count;

uint64_t (*key_state_query_count)() = nullptr;

namespace {

unsigned long long key_state_queries() {
  return key_state_query_count ? static_cast<unsigned long long>(key_state_query_count()) : 0;
}

long long monotonic_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits between statements, so that pause, errors and shutdown are served.
void wait_ms(int ms) {
  const int64_t until = clock_ms() + ms;
  while (clock_ms() < until) STATEMENT(0, sleep_ms(5));
}

// Until the window has shown a frame, and a little longer, so that the key
// watcher and the dialog owner are set up before the test sends anything.
void wait_until_shown() {
  while (renderer.swaps.load() == 0) wait_ms(10);
  wait_ms(300);
}

struct Inkey {
  int32_t length = 0;
  uint8_t bytes[2] = {0, 0};
};

// INKEY$ as a statement's expression: the temporary is released afterwards.
Inkey inkey() {
  const uint32_t base = temp_count();
  const StringDescriptor* s = rt_inkey();
  Inkey k;
  k.length = s->length;
  for (int32_t i = 0; i < s->length && i < 2; ++i) k.bytes[i] = s->data[i];
  rt_temp_cleanup(base, 0);
  return k;
}

// Everything key intake feeds that a program can see: each key event
// ("KEY v"), each key buffer pair as stored, with the length of the INKEY$
// string that took it ("PAIR character scan length"), and each change of the
// first flag byte ("FLAGS1 value time queries", the last being the X round
// trips key-state questions have cost so far). "ALIVE n" every 50 ms shows
// that statements are running.
[[noreturn]] void keyboard_echo() {
  wait_until_shown();
  uint8_t flags = peek_shared(mem::keyboard_flags1);
  say("READY flags1=%u queries=%llu", flags, key_state_queries());
  int64_t next_alive = clock_ms();
  long alive = 0;
  for (;;) {
    int32_t code = 0;
    STATEMENT(10, code = rt_key_event());
    if (code != 0) say("KEY %d", code);

    // Only this thread takes pairs out of the buffer, so the pair at the
    // head is the one INKEY$ returns next.
    uint8_t character = 0, scan = 0;
    bool waiting = false;
    STATEMENT(20, {
      const uint8_t head = peek_shared(mem::key_buffer_head);
      waiting = head != peek_shared(mem::key_buffer_tail);
      if (waiting) {
        character = *low_memory_at(mem::key_buffer_base + head);
        scan = *low_memory_at(mem::key_buffer_base + head + 1);
      }
    });
    // Called only for a pair seen waiting: a key arriving in between would
    // otherwise be taken without having been seen.
    Inkey k;
    if (waiting) {
      STATEMENT(30, k = inkey());
      say("PAIR %u %u %d", character, scan, k.length);
    }

    uint8_t now = 0;
    STATEMENT(40, now = peek_shared(mem::keyboard_flags1));
    if (now != flags) {
      flags = now;
      say("FLAGS1 %u %lld %llu", flags, monotonic_us(), key_state_queries());
    }
    if (clock_ms() >= next_alive) {
      say("ALIVE %ld", ++alive);
      next_alive = clock_ms() + 50;
    }
    if (code == 0 && k.length == 0) STATEMENT(50, sleep_ms(1));
  }
}

// DO: LOOP UNTIL INKEY$ <> "", again and again; each key that ends a wait
// is printed with the moment INKEY$ returned it.
[[noreturn]] void inkey_wait() {
  wait_until_shown();
  say("READY");
  for (;;) {
    Inkey k;
    do {
      STATEMENT(10, k = inkey());
    } while (k.length == 0);
    say("INKEY_AT %lld %u %u", monotonic_us(), k.bytes[0], k.bytes[1]);
  }
}

// Three errors once the window is up, so that the X11 dialog answers them.
[[noreturn]] void error_dialog_desktop() {
  wait_until_shown();
  say("READY");
  for (int i = 1; i <= 3; ++i) {
    STATEMENT(100 + i, rt_error(5));
    STATEMENT(110 + i, say("CONTINUED %d", i));
  }
  shared_flags.stop_requested.store(1);
  for (;;) STATEMENT(120, sleep_ms(1));
}

}  // namespace

const Scenario keyboard_scenarios[] = {
    {"keyboard_echo", keyboard_echo, nullptr, nullptr},
    {"inkey_wait", inkey_wait, nullptr, nullptr},
    {"error_dialog_desktop", error_dialog_desktop, nullptr, nullptr},
};
const int keyboard_scenario_count = sizeof keyboard_scenarios / sizeof keyboard_scenarios[0];
