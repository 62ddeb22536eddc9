#pragma once
// A clock that only moves when the code under test sleeps (or the test
// advances it), so timing tests never depend on real time. A test may set
// acts for given moments, standing in for other threads: when a sleep
// passes such a moment, the clock stops there and runs the act. A sleep on
// a wake bell ends right after an act that rang it, as a real one would.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "runtime/platform/clock.h"

class FakeClock : public ClockSource {
 public:
  explicit FakeClock(int64_t start_ms = 1000) : now_(start_ms) { set_clock_source(this); }
  ~FakeClock() override { set_clock_source(nullptr); }

  int64_t now_ms() override { return now_.load(); }
  void sleep_ms(int ms) override {
    sleeps.push_back(ms);
    pass(ms, nullptr);
  }
  void sleep_ms_unless(int ms, const std::function<bool()>& woken) override {
    sleeps.push_back(ms);
    if (!woken()) pass(ms, &woken);
  }
  void advance(int64_t ms) { now_.fetch_add(ms); }
  void set(int64_t ms) { now_.store(ms); }
  // Runs `act` when a sleep reaches `at_ms` (acts at one moment run in the
  // order they were set).
  void at(int64_t at_ms, std::function<void()> act) { acts_.emplace(at_ms, std::move(act)); }

  std::vector<int> sleeps;  // every sleep asked for, in order

 private:
  void pass(int ms, const std::function<bool()>* woken) {
    const int64_t end = now_.load() + (ms < 0 ? 0 : ms);
    while (!acts_.empty() && acts_.begin()->first <= end) {
      auto next = acts_.begin();
      if (next->first > now_.load()) now_.store(next->first);
      std::function<void()> act = std::move(next->second);
      acts_.erase(next);
      act();
      if (woken && (*woken)()) return;
    }
    now_.store(end);
  }

  std::atomic<int64_t> now_;
  std::multimap<int64_t, std::function<void()>> acts_;
};
