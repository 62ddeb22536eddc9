// TIMER, the loop-rate limiter and the pauses, on a fake clock.
#include <gtest/gtest.h>

#include "runtime/core/shared_flags.h"
#include "runtime/lifecycle/on_timer.h"
#include "runtime/lifecycle/timing.h"
#include "support/fake_clock.h"

namespace {

class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_flags.pending_error = 0;
    shared_flags.event_flag = 0;
    shared_flags.closing = 0;
    on_timer_startup();
    timing.limit_last_ms = 0;
    set_time_base(static_cast<uint32_t>(clock.now_ms()), 0);
  }
  void TearDown() override { shared_flags.pending_error = 0; }

  // Puts the runtime's time of day at h:m:s.ms.
  void set_time_of_day(int h, int m, int s, int ms) {
    set_time_base(static_cast<uint32_t>(clock.now_ms()), static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 1000 + ms));
  }

  FakeClock clock;
};

TEST_F(TimingTest, TimerValues) {
  struct Case {
    int h, m, s, ms;
    double with_accuracy, without;
  } cases[] = {
      {12, 0, 0, 500, 43200.5, 43200.49609375},
      {23, 59, 59, 999, 86399.999, 86400},
      {0, 0, 0, 0, 0, 0},
      {0, 0, 1, 0, 1, static_cast<float>(18.0 / 18.2)},
  };
  for (const auto& c : cases) {
    set_time_of_day(c.h, c.m, c.s, c.ms);
    EXPECT_DOUBLE_EQ(rt_timer(0.001, true), c.with_accuracy) << c.h << ":" << c.m << ":" << c.s << "." << c.ms;
    EXPECT_EQ(rt_timer(0, false), c.without) << c.h << ":" << c.m << ":" << c.s << "." << c.ms;
  }
}

TEST_F(TimingTest, TimerWrapsAtMidnight) {
  set_time_of_day(23, 59, 59, 999);
  clock.advance(1);
  EXPECT_EQ(rt_timer(0.001, true), 0);
  EXPECT_EQ(rt_timer(0, false), 0);
  clock.advance(1500);
  EXPECT_DOUBLE_EQ(rt_timer(0.001, true), 1.5);
}

TEST_F(TimingTest, TimerRejectsNonPositiveAccuracy) {
  for (double accuracy : {0.0, -1.0}) {
    shared_flags.pending_error = 0;
    set_time_of_day(10, 0, 0, 0);
    EXPECT_EQ(rt_timer(accuracy, true), 0);
    EXPECT_EQ(shared_flags.pending_error.load(), 5);
  }
}

TEST_F(TimingTest, LimitRejectsBadRates) {
  for (double fps : {0.0, -5.0, 0.01}) {
    shared_flags.pending_error = 0;
    rt_limit(fps);
    EXPECT_EQ(shared_flags.pending_error.load(), 5) << fps;
    EXPECT_TRUE(clock.sleeps.empty()) << fps;
  }
}

TEST_F(TimingTest, LimitSchedule) {
  rt_limit(30);  // first call: starts the schedule, no wait
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(timing.limit_last_ms, 1000);

  clock.advance(10);  // early: waits for the rest of the period
  rt_limit(30);
  EXPECT_GE(clock.now_ms(), 1033);
  EXPECT_LE(clock.now_ms(), 1035);
  EXPECT_NEAR(timing.limit_last_ms, 1000 + 1000.0 / 30, 1e-9);
  for (int slice : clock.sleeps) EXPECT_LE(slice, 9) << "waits sleep in short slices";

  clock.sleeps.clear();
  const double frame = timing.limit_last_ms;
  clock.set(static_cast<int64_t>(frame) + 50);  // late, within 32 ms: keeps the phase
  rt_limit(30);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_NEAR(timing.limit_last_ms, frame + 1000.0 / 30, 1e-9);

  clock.set(static_cast<int64_t>(timing.limit_last_ms) + 100);  // far too late: restarts
  rt_limit(30);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(timing.limit_last_ms, static_cast<double>(clock.now_ms()));
}

TEST_F(TimingTest, LimitRestartsWhenClockGoesBack) {
  rt_limit(30);
  clock.set(500);
  rt_limit(30);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(timing.limit_last_ms, 500);
}

TEST_F(TimingTest, DelayWaitsInSlices) {
  rt_delay(0);
  EXPECT_TRUE(clock.sleeps.empty());
  rt_delay(0.1);
  EXPECT_GE(clock.now_ms(), 1100);
  EXPECT_LE(clock.now_ms(), 1101);
  for (int slice : clock.sleeps) EXPECT_LE(slice, 9);
}

TEST_F(TimingTest, DelayRejectsOutOfRange) {
  for (double seconds : {-0.001, 2147483.648}) {
    shared_flags.pending_error = 0;
    rt_delay(seconds);
    EXPECT_EQ(shared_flags.pending_error.load(), 5) << seconds;
  }
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(TimingTest, SleepEndsOnKeyOrTime) {
  rt_sleep(2, true);
  EXPECT_GE(clock.now_ms(), 3000);
  EXPECT_LE(clock.now_ms(), 3001);

  // A key before SLEEP does not wake it; one during it does.
  shared_flags.wake_flag = 1;
  class KeyAfter : public ClockSource {
   public:
    explicit KeyAfter(FakeClock& c) : clock_(c) {}
    int64_t now_ms() override { return clock_.now_ms(); }
    void sleep_ms(int ms) override {
      clock_.sleep_ms(ms);
      if (clock_.now_ms() >= wake_at) shared_flags.wake_flag = 1;
    }
    int64_t wake_at = 0;

   private:
    FakeClock& clock_;
  } key_after(clock);
  key_after.wake_at = clock.now_ms() + 50;
  set_clock_source(&key_after);
  rt_sleep(0, false);
  set_clock_source(&clock);
  EXPECT_GE(clock.now_ms(), key_after.wake_at);
  EXPECT_LE(clock.now_ms(), key_after.wake_at + 9);
}

TEST_F(TimingTest, StatementsDoNothingWhileErrorPending) {
  shared_flags.pending_error = 9;
  EXPECT_EQ(rt_timer(0.001, true), 0);
  rt_limit(30);
  rt_delay(1);
  rt_sleep(1, true);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(shared_flags.pending_error.load(), 9);
}

}  // namespace
