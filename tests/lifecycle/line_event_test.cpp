// The event hook, the dispatcher and the ON TIMER table, in process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/lifecycle/line_event.h"
#include "runtime/lifecycle/on_timer.h"
#include "runtime/lifecycle/timing.h"
#include "tests/support/lockstep.h"
#include "tests/support/scripted_message_box.h"

namespace {

std::vector<std::pair<int32_t, int64_t>> handlers_run;

void record_handler(int32_t handler, int64_t argument) { handlers_run.emplace_back(handler, argument); }

class LineEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_flags.pending_error = 0;
    shared_flags.event_flag = 0;
    on_timer_startup();
    on_key_table_defaults();
    handlers_run.clear();
    set_handler_runner(record_handler);
    set_message_box_backend(&boxes);
  }
  void TearDown() override {
    set_handler_runner(nullptr);
    set_message_box_backend(nullptr);
    shared_flags.pending_error = 0;
  }
  ScriptedMessageBox boxes{button_yes};
};

TEST_F(LineEventTest, ClearsEventFlagAndDispatchesNothingOnEmptyTables) {
  shared_flags.event_flag = 1;
  rt_line_event(12, 0, nullptr);
  EXPECT_EQ(shared_flags.event_flag.load(), 0);
  EXPECT_TRUE(handlers_run.empty());
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(LineEventTest, FiredTimerRunsItsHandlerOnce) {
  rt_on_timer(0, 1.0, 7, 42);
  rt_timer_on(0, false);
  on_timer_entry(0).fired = 1;  // as the timer thread marks a due timer
  shared_flags.wake_flag = 0;
  rt_line_event(5, 0, nullptr);
  ASSERT_EQ(handlers_run.size(), 1u);
  EXPECT_EQ(handlers_run[0], std::make_pair(7, int64_t{42}));
  EXPECT_EQ(on_timer_entry(0).fired.load(), 0);
  EXPECT_EQ(shared_flags.wake_flag.load(), 1);
  rt_line_event(6, 0, nullptr);
  EXPECT_EQ(handlers_run.size(), 1u);
}

TEST_F(LineEventTest, StoppedOrOffTimerDoesNotRun) {
  rt_on_timer(0, 1.0, 7, 0);
  rt_timer_stop(0, false);
  on_timer_entry(0).fired = 1;
  rt_line_event(1, 0, nullptr);
  EXPECT_TRUE(handlers_run.empty()) << "a stopped timer keeps its pending fire";
  rt_timer_on(0, false);
  rt_line_event(2, 0, nullptr);
  EXPECT_EQ(handlers_run.size(), 1u);

  on_timer_entry(0).fired = 1;
  rt_timer_off(0, false);
  EXPECT_EQ(on_timer_entry(0).fired.load(), 0) << "OFF cancels a pending fire";
}

TEST_F(LineEventTest, PendingErrorTakesPrecedenceOverHandlers) {
  rt_on_timer(0, 1.0, 7, 0);
  rt_timer_on(0, false);
  on_timer_entry(0).fired = 1;
  shared_flags.pending_error = 9;
  rt_line_event(71, 0, nullptr);
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(handlers_run.empty());
  rt_line_event(72, 0, nullptr);
  EXPECT_EQ(handlers_run.size(), 1u);
}

TEST_F(LineEventTest, OnKeyEntryWithHandlerRuns) {
  keyboard.on_key[1].handler = 3;
  keyboard.on_key[1].state = 1;
  keyboard.on_key[1].count = 2;
  rt_line_event(1, 0, nullptr);
  EXPECT_EQ(handlers_run.size(), 2u) << "the key pass restarts until no count is left";
  EXPECT_EQ(keyboard.on_key[1].count, 0);
  on_key_table_defaults();
}

TEST_F(LineEventTest, TimerStatementErrors) {
  struct Case {
    const char* what;
    void (*statement)();
  } cases[] = {
      {"ON TIMER on a missing slot", [] { rt_on_timer(3, 1.0, 1, 0); }},
      {"TIMER ON on a missing slot", [] { rt_timer_on(-1, true); }},
      {"TIMER FREE of slot 0", [] { rt_timer_free(0, false); }},
  };
  for (const auto& c : cases) {
    shared_flags.pending_error = 0;
    c.statement();
    EXPECT_EQ(shared_flags.pending_error.load(), 5) << c.what;
  }
}

TEST_F(LineEventTest, TimerSlotsGrowAndFreedSlotsAreReused) {
  const int32_t a = rt_new_timer();
  const int32_t b = rt_new_timer();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(on_timer_count(), 3);
  rt_on_timer(a, 0.5, 9, 1);
  rt_timer_free(a, true);
  EXPECT_FALSE(on_timer_entry(a).present.load());
  EXPECT_EQ(on_timer_entry(a).handler.load(), 0);
  EXPECT_EQ(rt_new_timer(), a);
  EXPECT_EQ(on_timer_count(), 3);
}

// The handshake between rt_line_event and shutdown, run as a litmus test:
// in each round both threads leave a spin barrier together; the program
// side clears the request and looks at closing, the shutdown side sets
// closing and then the request. Either the program side saw closing, or
// the request must still be set for its next check. With release stores
// and acquire loads the clear overtook the set in about 1 of 20,000 rounds
// on a two-core machine.
TEST(LineEventHandshake, ClearNeverHidesAShutdownRequest) {
#ifdef GF_SANITIZED_BUILD
  constexpr int rounds = 20000;
#else
  constexpr int rounds = 400000;
#endif
  Lockstep barrier(false);
  std::thread shutdown([&] {
    for (int i = 1; i <= rounds; ++i) {
      barrier.wait(2 * i - 1);
      shared_flags.closing.store(1);
      request_line_event();
      barrier.wait(2 * i);
    }
  });
  int lost = 0;
  for (int i = 1; i <= rounds; ++i) {
    shared_flags.closing.store(0);
    shared_flags.event_flag.store(1);
    barrier.wait(2 * i - 1);
    take_line_event_request();
    const bool saw_closing = shared_flags.closing.load() != 0;
    barrier.wait(2 * i);
    if (!saw_closing && shared_flags.event_flag.load() == 0) ++lost;
  }
  shutdown.join();
  shared_flags.closing.store(0);
  shared_flags.event_flag.store(0);
  EXPECT_EQ(lost, 0) << "rounds in which the request vanished unseen";
}

// A table growth asked for before the timer thread has begun to run must
// still wait for its answer: otherwise the thread could start reading the
// old table just as it is freed.
TEST(OnTimerGrowth, WaitsForATimerThreadThatHasNotStartedYet) {
  on_timer_startup();
  timer_thread_expected();
  std::atomic<bool> grown{false};
  std::thread program([&] {
    EXPECT_EQ(rt_new_timer(), 1);
    grown = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(grown.load()) << "the table grew with no answer from the timer thread";
  std::thread timer(timer_thread_main);
  program.join();
  EXPECT_TRUE(grown.load());
  EXPECT_EQ(on_timer_count(), 2);
  shared_flags.closing = 1;
  timer_thread_wake();
  timer.join();
  shared_flags.closing = 0;
  shared_flags.thread_acks = 0;
  on_timer_startup();
}

}  // namespace
