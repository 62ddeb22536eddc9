// TIMER, the loop-rate limiter and the pauses, on a fake clock.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/message_box.h"
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/key_buffer.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/lifecycle/line_event.h"
#include "runtime/lifecycle/on_timer.h"
#include "runtime/lifecycle/timing.h"
#include "support/fake_clock.h"
#include "support/keyboard_reset.h"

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
  EXPECT_GE(clock.now_ms(), 1034) << "returns at the first whole millisecond past the frame's time";
  EXPECT_LE(clock.now_ms(), 1035);
  EXPECT_NEAR(timing.limit_last_ms, 1000 + 1000.0 / 30, 1e-9);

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

// A loop that does nothing but wait: 30 passes a second, each ending at
// the first whole millisecond at or past its frame's time, with a sleep
// that goes right up to it rather than a run of short ones.
TEST_F(TimingTest, LimitPacesALoopAtItsRate) {
  rt_limit(30);
  constexpr int passes = 90;
  std::vector<int64_t> ends;
  for (int k = 1; k <= passes; ++k) {
    rt_limit(30);
    ends.push_back(clock.now_ms());
  }
  for (int k = 1; k <= passes; ++k) {
    const double due = 1000 + k * 1000.0 / 30;
    EXPECT_GE(static_cast<double>(ends[k - 1]), due - 1e-6) << "pass " << k;
    // One more millisecond where the sum of periods rounds a hair below.
    EXPECT_LT(static_cast<double>(ends[k - 1]), due + 2) << "pass " << k;
  }
  EXPECT_NEAR(timing.limit_last_ms, 4000, 1e-6) << "three seconds for 90 passes";
  EXPECT_LT(clock.sleeps.size(), 2u * passes) << "no short slices";
}

// What reaches the program while it waits is served the moment it comes,
// and the wait still ends at its frame's time. Each case acts at 1010 ms,
// in a wait that started at 1000 and is due at 1033.33.
class LimitServing : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    reset_keyboard();
    shared_flags.thread_acks = 0;
    set_message_box_backend(&boxes);
    set_handler_runner([](int32_t, int64_t) { handler_ran_at = clock_ms(); });
    handler_ran_at = -1;
    rt_limit(30);  // the schedule starts at 1000
  }
  void TearDown() override {
    set_handler_runner(nullptr);
    set_message_box_backend(nullptr);
    reset_keyboard();
    shared_flags.closing = 0;
    shared_flags.thread_acks = 0;
    TimingTest::TearDown();
  }
  // Answers Yes and notes when it was shown.
  class TimedBox : public MessageBoxBackend {
   public:
    int show(const std::string&, const std::string&, unsigned) override {
      shown_at = clock_ms();
      return button_yes;
    }
    int64_t shown_at = -1;
  } boxes;
  static inline int64_t handler_ran_at = -1;
};

TEST_F(LimitServing, TimerHandlerRunsWhenTheTimerFires) {
  rt_on_timer(0, 1.0, 7, 0);
  rt_timer_on(0, false);
  clock.at(1010, [] {
    on_timer_entry(0).fired = 1;  // as the timer thread marks a due timer
    request_line_event();
  });
  rt_limit(30);
  EXPECT_EQ(handler_ran_at, 1010);
  EXPECT_EQ(clock.now_ms(), 1034);
}

// A request that rang just before the wait looked at the bell (as the
// hook had taken the previous one) must not sleep until the deadline.
TEST_F(LimitServing, RequestFromJustBeforeTheWaitIsServedFirst) {
  rt_on_timer(0, 1.0, 7, 0);
  rt_timer_on(0, false);
  clock.advance(5);
  on_timer_entry(0).fired = 1;
  request_line_event();
  rt_limit(30);
  EXPECT_EQ(handler_ran_at, 1005);
  EXPECT_EQ(clock.now_ms(), 1034);
}

TEST_F(LimitServing, ErrorDialogShowsWhenTheErrorIsRaised) {
  clock.at(1010, [] { rt_error(5); });
  rt_limit(30);
  EXPECT_EQ(boxes.shown_at, 1010);
  EXPECT_EQ(shared_flags.pending_error.load(), 0) << "Yes carries on";
  EXPECT_EQ(clock.now_ms(), 1034);
}

TEST_F(LimitServing, KeyKeepsTheDeadline) {
  clock.at(1010, [] { key_down('k'); });
  rt_limit(30);
  EXPECT_EQ(clock.now_ms(), 1034) << "a key does not end the wait early";
  EXPECT_EQ(key_buffer_count(), 1);
}

TEST_F(LimitServing, PauseHoldsTheWaitUntilAKeyResumesIt) {
  int32_t flag_after_pause = -1;
  clock.at(1010, [] { key_down(key::pause); });
  clock.at(1011, [&] { flag_after_pause = shared_flags.event_flag.load(); });
  // Resumed far past the frame's time: the schedule restarts and the wait
  // returns as soon as the pause ends.
  clock.at(1200, [] { key_down('x'); });
  rt_limit(30);
  EXPECT_EQ(flag_after_pause, 0) << "the pause was taken when it came";
  EXPECT_EQ(clock.now_ms(), 1200) << "the resuming key ends the pause at once";
  EXPECT_EQ(shared_flags.suspended.load() & 1, 0);
  EXPECT_EQ(key_buffer_count(), 0) << "the resuming key is not delivered";
}

TEST_F(LimitServing, ShutdownParksTheProgramWhenItBegins) {
  // Parking never returns; the clock's next act gets the test out of it.
  struct Parked {
    int32_t acks;
  };
  clock.at(1010, [] {
    shared_flags.closing = 1;  // as the control thread's shutdown does
    request_line_event();
  });
  clock.at(1011, [] { throw Parked{shared_flags.thread_acks.load()}; });
  try {
    rt_limit(30);
    ADD_FAILURE() << "the wait returned during shutdown";
  } catch (const Parked& parked) {
    EXPECT_EQ(parked.acks & ack_program_thread, ack_program_thread) << "parked by 1011";
  }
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
