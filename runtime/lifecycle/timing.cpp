#include "runtime/lifecycle/timing.h"

#include <cmath>

#include "runtime/core/errors.h"
#include "runtime/core/shared_flags.h"
#include "runtime/lifecycle/line_event.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/wall_clock.h"

TimingState timing;

namespace {

constexpr uint32_t ms_per_day = 86400000;
// rt_delay and SLEEP sleep in slices no longer than this, serving events
// between them.
constexpr int wait_slice_ms = 9;

}  // namespace

void timing_startup() {
  auto wall = wall_clock_ms();
  const uint32_t clock_base = static_cast<uint32_t>(clock_ms());
  set_time_base(clock_base, wall ? local_ms_since_midnight(*wall).value_or(0) : 0);
}

void set_time_base(uint32_t clock_base_ms, uint32_t time_of_day_base_ms) {
  timing.time_base.store(static_cast<uint64_t>(time_of_day_base_ms) << 32 | clock_base_ms, std::memory_order_release);
}

uint32_t time_of_day_ms() {
  const uint64_t base = timing.time_base.load(std::memory_order_acquire);
  const uint32_t clock_base_ms = static_cast<uint32_t>(base), time_of_day_base_ms = static_cast<uint32_t>(base >> 32);
  uint32_t ms = static_cast<uint32_t>(clock_ms()) - clock_base_ms + time_of_day_base_ms;
  return ms % ms_per_day;
}

double rt_timer(double accuracy, bool has_accuracy) {
  if (error_pending()) return 0;
  double seconds = time_of_day_ms() / 1000.0;
  double steps_per_second = 18.2;  // the PC timer tick
  if (has_accuracy) {
    if (accuracy <= 0) {
      rt_error(5);
      return 0;
    }
    steps_per_second = 1 / accuracy;
  }
  seconds = static_cast<double>(std::llrint(seconds * steps_per_second)) / steps_per_second;
  return has_accuracy ? seconds : static_cast<double>(static_cast<float>(seconds));
}

void rt_limit(double fps) {
  if (error_pending()) return;
  if (!(fps > 0)) {
    rt_error(5);
    return;
  }
  const double period = 1000 / fps;
  if (period > 60000) {
    rt_error(5);
    return;
  }
  WakeBell& bell = shared_flags.program_wake;
  for (bool woke = false;; woke = true) {
    // Read before the hook takes its request: a ring from here on cuts the
    // sleep below short, and a request that rang before is served now.
    const uint64_t seen = bell.generation();
    if (woke || shared_flags.event_flag.load()) rt_line_event(0, 0, nullptr);
    const double now = static_cast<double>(clock_ms());
    if (timing.limit_last_ms == 0 || timing.limit_last_ms > now) {
      timing.limit_last_ms = now;
      return;
    }
    const double elapsed = now - timing.limit_last_ms;
    if (elapsed == period) {
      timing.limit_last_ms += period;
      return;
    }
    if (elapsed > period) {
      // Up to 32 ms late keeps the schedule's phase; later restarts it.
      timing.limit_last_ms = elapsed <= period + 32 ? timing.limit_last_ms + period : now;
      return;
    }
    // One sleep until the first whole millisecond at or past the frame's
    // time. Whatever the program must serve meanwhile rings the bell: a
    // line-event request (pause, shutdown, an error, a due timer) and a
    // key; the hook serves it at once and the wait goes on to the same
    // deadline.
    bell.sleep_ms(static_cast<int>(std::ceil(period - elapsed)), seen);
  }
}

void rt_delay(double seconds) {
  if (error_pending()) return;
  if (seconds < 0 || seconds > 2147483.647) {
    rt_error(5);
    return;
  }
  int64_t start = clock_ms();
  int64_t prev = start;
  const double target = seconds * 1000;
  for (;;) {
    const int64_t now = clock_ms();
    int64_t elapsed = now - start;
    if (elapsed < 0) {
      // The clock went back: keep the time already waited.
      start = now - (prev - start);
      elapsed = now - start;
    }
    prev = now;
    if (elapsed >= target) return;
    int wait = static_cast<int>(target - static_cast<double>(elapsed));
    if (wait < 1) wait = 1;
    if (wait > wait_slice_ms) {
      sleep_ms(wait_slice_ms);
      rt_line_event(0, 0, nullptr);
    } else {
      sleep_ms(wait);
      return;
    }
  }
}

void rt_sleep(int32_t seconds, bool has_argument) {
  if (error_pending()) return;
  shared_flags.wake_flag.store(0, std::memory_order_release);
  const int64_t start = clock_ms();
  const int64_t target = has_argument ? static_cast<int64_t>(seconds) * 1000 : 0;
  // Each slice sleeps on the program's wake bell, which a key press rings,
  // so a key ends SLEEP at once instead of at the end of its slice.
  for (;;) {
    const uint64_t seen = shared_flags.program_wake.generation();
    rt_line_event(0, 0, nullptr);
    if (shared_flags.wake_flag.load(std::memory_order_acquire)) return;
    if (shared_flags.closing.load(std::memory_order_acquire)) return;
    if (target <= 0) {
      shared_flags.program_wake.sleep_ms(wait_slice_ms, seen);
      continue;
    }
    const int64_t now = clock_ms();
    if (start > now) return;
    const int64_t elapsed = now - start;
    if (elapsed >= target) return;
    int64_t wait = target - elapsed;
    if (wait > wait_slice_ms) {
      shared_flags.program_wake.sleep_ms(wait_slice_ms, seen);
    } else {
      shared_flags.program_wake.sleep_ms(static_cast<int>(wait), seen);
      return;
    }
  }
}
