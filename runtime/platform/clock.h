#pragma once
// Monotonic milliseconds since process start, and sleeps. Tests may put a
// fake clock in place of the real one; every runtime time and wait goes
// through these two functions.
#include <cstdint>

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual int64_t now_ms() = 0;
  virtual void sleep_ms(int ms) = 0;
};

int64_t clock_ms();
// Sleeps about ms milliseconds (about 1 ms granularity); 0 gives up the
// processor once.
void sleep_ms(int ms);
void yield_thread();

// nullptr restores the real clock.
void set_clock_source(ClockSource* source);
// False while a test clock stands in for the real one.
bool real_clock_in_use();
