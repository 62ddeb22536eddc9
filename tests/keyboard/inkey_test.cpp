// INKEY$ and the key-event function, on a fake clock so the polling pauses
// are visible and cost no time.
#include <string>

#include "keyboard_fixture.h"
#include "runtime/strings/string_storage.h"
#include "support/fake_clock.h"

namespace keyboard_tests {
namespace {

class InkeyTest : public KeyboardTest {
 protected:
  void SetUp() override {
    KeyboardTest::SetUp();
    string_storage_startup();
    base = temp_count();
  }
  void TearDown() override {
    rt_temp_cleanup(base, 0);
    KeyboardTest::TearDown();
  }

  static std::string inkey() {
    const StringDescriptor* s = rt_inkey();
    EXPECT_TRUE(s->temporary);
    return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
  }

  FakeClock clock;
  uint32_t base = 0;
};

TEST_F(InkeyTest, StringsByKind) {
  const struct {
    std::string name;
    Pair pair;
    std::string result;
  } cases[] = {
      {"character", {97, 30}, "a"},
      {"Enter drops its scan code", {13, 28}, "\r"},
      {"extended Up", {0, 72}, std::string("\0H", 2)},
      {"NUL key", {0, 0}, std::string("\0", 1)},
      {"code-page character", {200, 0}, "\xC8"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(key_buffer_put(static_cast<uint8_t>(c.pair.character), static_cast<uint8_t>(c.pair.scan)));
    EXPECT_EQ(inkey(), c.result) << c.name;
    EXPECT_EQ(inkey(), "") << c.name;
  }
}

TEST_F(InkeyTest, KeysFromIntakeComeBackInTypingOrder) {
  key_down('x');
  key_down(key::up);
  key_down(0);
  EXPECT_EQ(inkey(), "x");
  EXPECT_EQ(inkey(), std::string("\0H", 2));
  EXPECT_EQ(inkey(), std::string("\0", 1));
  EXPECT_EQ(inkey(), "");
}

TEST_F(InkeyTest, EmptyBufferLeavesHeadAndGivesUpTheProcessor) {
  clock.sleeps.clear();
  EXPECT_EQ(inkey(), "");
  EXPECT_EQ(peek_shared(mem::key_buffer_head), 30);
  EXPECT_EQ(clock.sleeps, std::vector<int>{0});
}

TEST_F(InkeyTest, HeadWrapsAfterTheLastSlot) {
  // Move head and tail to the last slot, offset 60.
  for (int i = 0; i < 15; ++i) key_buffer_put('-', 12);
  for (int i = 0; i < 15; ++i) inkey();
  ASSERT_EQ(peek_shared(mem::key_buffer_head), 60);
  key_buffer_put('q', 16);
  EXPECT_EQ(peek_shared(mem::key_buffer_tail), 30);
  EXPECT_EQ(inkey(), "q");
  EXPECT_EQ(peek_shared(mem::key_buffer_head), 30);
}

TEST_F(InkeyTest, PendingErrorGivesEmptyAndKeepsTheKey) {
  key_down('a');
  key_up('a');
  shared_flags.pending_error = 5;
  EXPECT_EQ(inkey(), "");
  EXPECT_EQ(key_buffer_count(), 1);
  EXPECT_EQ(rt_key_event(), 97);
  shared_flags.pending_error = 0;
  EXPECT_EQ(inkey(), "a");
  EXPECT_EQ(rt_key_event(), -97);
  EXPECT_EQ(rt_key_event(), 0);
}

TEST_F(InkeyTest, NoTemporaryOutlivesTheStatement) {
  key_down(key::f1);
  const uint32_t before = temp_count();
  inkey();
  inkey();
  EXPECT_EQ(temp_count(), before + 2);
  rt_temp_cleanup(before, 0);
  EXPECT_EQ(temp_count(), before);
}

// The pauses a run of back-to-back empty polls asks for.
std::vector<int> empty_poll_sleeps(FakeClock& clock, int polls) {
  clock.sleeps.clear();
  const uint32_t base = temp_count();
  for (int i = 0; i < polls; ++i) {
    rt_inkey();
    rt_temp_cleanup(base, 0);
  }
  return clock.sleeps;
}

TEST_F(InkeyTest, BackToBackEmptyPollsBackOffToShortSleeps) {
  const std::vector<int> sleeps = empty_poll_sleeps(clock, 1000);
  ASSERT_EQ(sleeps.size(), 1000u);
  for (int i = 0; i < inkey_yield_polls; ++i) EXPECT_EQ(sleeps[static_cast<size_t>(i)], 0) << i;
  EXPECT_GT(sleeps[inkey_yield_polls], 0);
  for (size_t i = 1; i < sleeps.size(); ++i) {
    EXPECT_GE(sleeps[i], sleeps[i - 1]) << i;
    EXPECT_LE(sleeps[i], inkey_max_sleep_ms) << i;
  }
  EXPECT_EQ(sleeps.back(), inkey_max_sleep_ms);

  // A key found starts over with plain yields.
  key_down('k');
  EXPECT_EQ(inkey(), "k");
  EXPECT_EQ(empty_poll_sleeps(clock, inkey_yield_polls), std::vector<int>(inkey_yield_polls, 0));
}

// A flush loop (key event, then INKEY$ twice, until both are empty) through
// a full event queue with the key buffer already empty: every poll of INKEY$
// comes back empty, yet the loop is draining keys and must not pause, not
// even to yield (a yield on a busy machine can cost a millisecond).
TEST_F(InkeyTest, DrainingKeyEventsBesideEmptyPollsDoesNotPause) {
  for (int32_t v = 1; v <= 4000; ++v) key_event_push(v);
  clock.sleeps.clear();
  const uint32_t base = temp_count();
  int drained = 0;
  while (rt_key_event() != 0) {
    ++drained;
    rt_inkey();
    rt_inkey();
    rt_temp_cleanup(base, 0);
  }
  EXPECT_EQ(drained, 4000);
  EXPECT_EQ(clock.sleeps, std::vector<int>{});
}

// A key wait that polls only INKEY$ after the command input read its last
// event (the Enter) is waiting, and backs off as any other.
TEST_F(InkeyTest, PollsLongAfterTheLastKeyEventBackOff) {
  key_event_push(13);
  ASSERT_EQ(rt_key_event(), 13);
  const std::vector<int> sleeps = empty_poll_sleeps(clock, 1000);
  ASSERT_GT(sleeps.size(), 990u);
  EXPECT_EQ(sleeps.back(), inkey_max_sleep_ms);
}

TEST_F(InkeyTest, PollsWithWorkBetweenThemOnlyYield) {
  // A loop that does a few milliseconds of work per turn is not waiting
  // idly and must not be slowed down.
  clock.sleeps.clear();
  const uint32_t base = temp_count();
  for (int i = 0; i < 500; ++i) {
    rt_inkey();
    rt_temp_cleanup(base, 0);
    clock.advance(3);
  }
  EXPECT_EQ(clock.sleeps, std::vector<int>(500, 0));
}

}  // namespace
}  // namespace keyboard_tests
