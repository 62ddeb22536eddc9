#pragma once
// TIMER, the loop-rate limiter and the pauses. Program thread, except
// wake_flag.
#include <atomic>
#include <cstdint>

struct TimingState {
  uint32_t time_of_day_base_ms = 0;  // ms since local midnight at clock_base_ms; set at start-up
  uint32_t clock_base_ms = 0;        // clock_ms() at that instant
  double limit_last_ms = 0;          // scheduled time of the last rt_limit frame; 0 before the first
  // Set by every key-down and after an ON TIMER handler has run; wakes SLEEP.
  std::atomic<int32_t> wake_flag{0};
};

extern TimingState timing;

// Takes the time base from the wall clock: no wait for a whole second, the
// base carries the milliseconds instead.
void timing_startup();

// Milliseconds since local midnight by the runtime's clock, wrapping at
// midnight as TIMER and the BIOS tick count do.
uint32_t time_of_day_ms();

double rt_timer(double accuracy, bool has_accuracy);
void rt_limit(double fps);
void rt_delay(double seconds);
void rt_sleep(int32_t seconds, bool has_argument);
