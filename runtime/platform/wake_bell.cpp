/*
 * Pairs a generation counter with a condition variable, so a ring skips the mutex while no sleeper
 * is counted.
 */
#include "runtime/platform/wake_bell.h"

#include <chrono>

#include "runtime/platform/clock.h"

void WakeBell::ring() {
  generation_.fetch_add(1);
  if (sleepers_.load() == 0) return;
  { std::lock_guard<std::mutex> hold(mutex_); }
  // The brief lock above waits out a sleeper that has tested the generation but is not yet
  // waiting.
  cv_.notify_all();
}

void WakeBell::sleep_ms(int ms, uint64_t seen) {
  if (!real_clock_in_use()) {
    sleep_ms_unless(ms, [&] { return generation_.load() != seen; });
    return;
  }
  if (ms <= 0) {
    ::sleep_ms(ms);
    return;
  }
  sleepers_.fetch_add(1);
  {
    std::unique_lock<std::mutex> hold(mutex_);
    cv_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return generation_.load() != seen; });
  }
  sleepers_.fetch_sub(1);
}
