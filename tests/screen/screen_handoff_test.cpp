// The hand-off between a screen rebuild on the program thread and frame
// production on the control thread.
#include <chrono>
#include <future>
#include <thread>

#include "screen_fixture.h"

namespace {

using namespace std::chrono_literals;

class ScreenHandoffTest : public ScreenTest {
 protected:
  void TearDown() override {
    screen_set_threads_running(false);
    shared_flags.autodisplay = 1;
    shared_flags.closing = 0;
    ScreenTest::TearDown();
  }

  // Runs a rebuild (WIDTH 40) on another thread. When it has not finished
  // in time, shutdown is signalled so that a stuck wait cannot hang the
  // test run, and false is returned.
  static bool rebuild_finishes_within(std::chrono::milliseconds limit) {
    auto done = std::async(std::launch::async, [] { rt_width_screen(40, 0, 1); });
    if (done.wait_for(limit) == std::future_status::ready) return true;
    shared_flags.closing = 1;
    done.wait();
    return false;
  }
};

TEST_F(ScreenHandoffTest, SkippedBeforeTheThreadsRunAndInManualDisplay) {
  EXPECT_TRUE(rebuild_finishes_within(2s));
  EXPECT_EQ(screen.change_handoff.load(), 0);
  screen_startup();
  screen_set_threads_running(true);
  shared_flags.autodisplay = 0;
  EXPECT_TRUE(rebuild_finishes_within(2s));
  EXPECT_EQ(screen.change_handoff.load(), 0);
  EXPECT_EQ(columns(), 40);
}

TEST_F(ScreenHandoffTest, RebuildWaitsForFrameProductionThenReleasesIt) {
  screen_set_threads_running(true);
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    while (!stop) {
      screen_change_pass();
      std::this_thread::sleep_for(1ms);
    }
  });
  bool finished = rebuild_finishes_within(5s);
  stop = true;
  producer.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(screen.change_handoff.load(), 0);
  EXPECT_EQ(columns(), 40);
  EXPECT_TRUE(screen_take_frame_stale());
  EXPECT_FALSE(screen_take_frame_stale());
}

TEST_F(ScreenHandoffTest, WaitingRebuildIsReleasedByShutdown) {
  screen_set_threads_running(true);
  auto done = std::async(std::launch::async, [] { rt_width_screen(40, 0, 1); });
  EXPECT_EQ(done.wait_for(100ms), std::future_status::timeout);
  EXPECT_EQ(screen.change_handoff.load(), 1);
  shared_flags.closing = 1;
  EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(columns(), 40);
}

TEST_F(ScreenHandoffTest, PassAcknowledgesAndReportsAChangeUnderWay) {
  EXPECT_FALSE(screen_change_pass());
  screen.change_handoff = 1;
  EXPECT_TRUE(screen_change_pass());
  EXPECT_EQ(screen.change_handoff.load(), 2);
  EXPECT_TRUE(screen_change_pass());
  screen.change_handoff = 0;
  EXPECT_FALSE(screen_change_pass());
}

// The terminal reads the display page on its own thread, in manual display
// as well: a rebuild waits until an open read ends, and a read asked for
// while a rebuild is under way is refused.
TEST_F(ScreenHandoffTest, RebuildWaitsForAnOpenPageReadAndRefusesNewOnes) {
  screen_set_threads_running(true);
  shared_flags.autodisplay = 0;
  ASSERT_TRUE(screen_begin_page_read());
  auto done = std::async(std::launch::async, [] { rt_width_screen(40, 0, 1); });
  EXPECT_EQ(done.wait_for(100ms), std::future_status::timeout);
  EXPECT_EQ(columns(), 80) << "the pages were rebuilt under an open read";
  EXPECT_FALSE(screen_begin_page_read());
  screen_end_page_read();
  EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(columns(), 40);
  EXPECT_TRUE(screen_begin_page_read());
  screen_end_page_read();
}

}  // namespace
