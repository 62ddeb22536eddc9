#pragma once
// Monotonic milliseconds since process start, and sleeps. Tests may put a
// fake clock in place of the real one; every runtime time and wait goes
// through these two functions.
#include <cstdint>
#include <functional>

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual int64_t now_ms() = 0;
  virtual void sleep_ms(int ms) = 0;
  // A sleep that another thread may cut short (a wake bell's): `woken`
  // tells whether it has. A test clock that acts for other threads while
  // its time passes asks after each act; by default the whole time passes.
  virtual void sleep_ms_unless(int ms, const std::function<bool()>& woken) {
    (void)woken;
    sleep_ms(ms);
  }
};

int64_t clock_ms();
// Sleeps about ms milliseconds (about 1 ms granularity); 0 gives up the
// processor once.
void sleep_ms(int ms);
void yield_thread();
// Under a test clock, its sleep_ms_unless. With the real clock a plain
// sleep: a wake bell waits on its own condition there instead.
void sleep_ms_unless(int ms, const std::function<bool()>& woken);

// nullptr restores the real clock.
void set_clock_source(ClockSource* source);
// False while a test clock stands in for the real one.
bool real_clock_in_use();
