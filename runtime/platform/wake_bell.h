#pragma once
// A sleep that another thread can cut short. The sleeper reads the bell's
// generation before it looks for work; if the bell rang since, its sleep
// returns at once, so a ring between the look and the sleep is never lost.
// Under a test clock the sleep is the clock's own, which ends early when
// the bell has rung by the time the clock acts for another thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class WakeBell {
 public:
  uint64_t generation() const { return generation_.load(); }
  // Any thread; costs two atomic operations when nobody sleeps.
  void ring();
  // Sleeps about ms milliseconds, or until the bell rings after `seen` was
  // read (at once if it already has).
  void sleep_ms(int ms, uint64_t seen);

 private:
  // Both sides store and then read the other's word (seq_cst), so either
  // the ringer sees the sleeper or the sleeper sees the new generation.
  std::atomic<uint64_t> generation_{0};
  std::atomic<int> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
};
