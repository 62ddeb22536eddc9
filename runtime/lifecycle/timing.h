#pragma once
// TIMER, the loop-rate limiter and the pauses. Program thread, except the
// time base, which the control thread reads for the tick count.
#include <atomic>
#include <cstdint>

struct TimingState {
  // The time base, both halves in one word so a reader on another thread
  // never pairs an old half with a new one: time_of_day_base_ms (ms since
  // local midnight) in the high 32 bits, clock_base_ms (clock_ms() at that
  // instant) in the low 32. Set at start-up.
  std::atomic<uint64_t> time_base{0};
  double limit_last_ms = 0;          // scheduled time of the last rt_limit frame; 0 before the first
};

extern TimingState timing;

// Sets the time base: at clock_ms() == clock_base_ms the local time of day
// was time_of_day_base_ms.
void set_time_base(uint32_t clock_base_ms, uint32_t time_of_day_base_ms);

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
