#pragma once
// A clock that only moves when the code under test sleeps (or the test
// advances it), so timing tests never depend on real time.
#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/platform/clock.h"

class FakeClock : public ClockSource {
 public:
  explicit FakeClock(int64_t start_ms = 1000) : now_(start_ms) { set_clock_source(this); }
  ~FakeClock() override { set_clock_source(nullptr); }

  int64_t now_ms() override { return now_.load(); }
  void sleep_ms(int ms) override {
    sleeps.push_back(ms);
    now_.fetch_add(ms < 0 ? 0 : ms);
  }
  void advance(int64_t ms) { now_.fetch_add(ms); }
  void set(int64_t ms) { now_.store(ms); }

  std::vector<int> sleeps;  // every sleep asked for, in order

 private:
  std::atomic<int64_t> now_;
};
