/*
 * Reads and sleeps on the monotonic clock unless a ClockSource is installed. Time reads and sleeps
 * load the override pointer afresh, so a swap takes effect at the next call, and a source must
 * outlive any call still inside it.
 */
#include "runtime/platform/clock.h"

#include <atomic>
#include <ctime>
#include <sched.h>

namespace {

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Taken during static initialisation, so clock_ms starts near 0 at launch.
const int64_t process_start_ns = monotonic_ns();

std::atomic<ClockSource*> clock_override{nullptr};

}  // namespace

int64_t clock_ms() {
  if (ClockSource* fake = clock_override.load(std::memory_order_acquire)) return fake->now_ms();
  return (monotonic_ns() - process_start_ns) / 1000000;
}

void sleep_ms(int ms) {
  if (ClockSource* fake = clock_override.load(std::memory_order_acquire)) {
    fake->sleep_ms(ms);
    return;
  }
  if (ms <= 0) {
    sched_yield();
    return;
  }
  // 1500 ms becomes 1 s and 500000000 ns. nanosleep writes the unslept rest back into ts, so a
  // signal only makes the loop sleep the remainder.
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void sleep_ms_unless(int ms, const std::function<bool()>& woken) {
  if (ClockSource* fake = clock_override.load(std::memory_order_acquire)) {
    fake->sleep_ms_unless(ms, woken);
    return;
  }
  sleep_ms(ms);
}

void yield_thread() { sched_yield(); }

void set_clock_source(ClockSource* source) {
  clock_override.store(source, std::memory_order_release);
}

bool real_clock_in_use() { return clock_override.load(std::memory_order_acquire) == nullptr; }
