// The whole runtime in a child process: how it starts and every way it ends.
#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"

namespace {

// System modal plus Yes/No buttons. The child prints the style in decimal as the last field of a
// BOX line, so this is "4100".
const std::string yes_no_style = std::to_string(0x1000 | 0x4);

// lines_with returns what follows the prefix on each matching line. The EXIT line is the mark of
// an orderly end: closing=1 says the shutdown had begun, and acks=3 is 1 | 2, both acknowledgement
// bits set.
TEST(LifecycleProcess, StopRequestEndsWithExitCodeZero) {
  auto r = run_harness("stop_request");
  ASSERT_FALSE(r.timed_out) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_with(r.out, "FIRST_STATEMENT_MS ").size(), 1u);
  EXPECT_EQ(lines_with(r.out, "EXIT "), std::vector<std::string>{"code=0 acks=3 closing=1"});
}

TEST(LifecycleProcess, CloseRequestEndsRunningProgram) {
  // The request meets the running program at a different point each time, so several runs give a
  // timing fault more chances to show.
  for (int run = 0; run < 5; ++run) {
    auto r = run_harness("close_request");
    ASSERT_FALSE(r.timed_out) << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lines_with(r.out, "EXIT "), std::vector<std::string>{"code=0 acks=3 closing=1"});
  }
}

TEST(LifecycleProcess, CloseRequestEndsPausedProgram) {
  auto r = run_harness("pause_then_close");
  ASSERT_FALSE(r.timed_out) << r.err;
  EXPECT_EQ(r.exit_code, 0);
  auto paused = lines_with(r.out, "PAUSED_STATEMENTS ");
  ASSERT_EQ(paused.size(), 1u) << r.out;
  // One statement is allowed because it may already be under way when the pause arrives.
  EXPECT_LE(std::stol(paused[0]), 1) << "the program must stop between statements while paused";
  // A paused program must still acknowledge the shutdown; if the pause held it, the acks would
  // fall short of 3.
  EXPECT_EQ(lines_with(r.out, "EXIT "), std::vector<std::string>{"code=0 acks=3 closing=1"});
}

// GF_BOX_ANSWERS supplies one answer per box, in order. A BOX line holds caption, text and style
// separated by bars, with line breaks in the text written out as a backslash and an n to keep it
// on one line.
TEST(LifecycleProcess, ErrorDialogYesContinuesWithNextStatement) {
  auto r = run_harness("error_dialog", {}, {"GF_BOX_ANSWERS=yes,yes"});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  auto boxes = lines_with(r.out, "BOX ");
  ASSERT_EQ(boxes.size(), 2u) << r.out;
  EXPECT_EQ(boxes[0], "Unhandled Error #5|Line: 120 (in main module)\\nIllegal function call\\nContinue?|" + yes_no_style);
  EXPECT_EQ(boxes[1], "Unhandled Error #5|Line: 122 (in main module)\\nIllegal function call\\nContinue?|" + yes_no_style);
  // One line per box: the statement after each failing one ran.
  EXPECT_EQ(lines_with(r.out, "CONTINUED").size(), 2u);
}

// The single answer is enough, since the program ends before it can raise its second error.
TEST(LifecycleProcess, ErrorDialogNoEndsWithoutRunningMore) {
  auto r = run_harness("error_dialog", {}, {"GF_BOX_ANSWERS=no"});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(lines_with(r.out, "BOX ").size(), 1u);
  EXPECT_TRUE(lines_with(r.out, "CONTINUED").empty());
  EXPECT_EQ(lines_with(r.out, "EXIT "), std::vector<std::string>{"code=0 acks=3 closing=1"})
      << "No ends through the normal shutdown";
}

TEST(LifecycleProcess, CriticalErrorsShowTheirBoxAndEnd) {
  auto pending = run_harness("pending_critical");
  ASSERT_FALSE(pending.timed_out);
  EXPECT_EQ(pending.exit_code, 0);
  EXPECT_EQ(lines_with(pending.out, "BOX "),
            std::vector<std::string>{"Critical Error #300|Line: 77 (in main module)\\nMemory region out of range|0"});
  EXPECT_TRUE(lines_with(pending.out, "NOT_REACHED").empty());

  // This box comes straight from the raising call, before any hook could supply a line, so its
  // text is the message alone. The style is 4096, system modal without the Yes/No bit.
  auto immediate = run_harness("immediate_critical");
  ASSERT_FALSE(immediate.timed_out);
  EXPECT_EQ(immediate.exit_code, 0);
  EXPECT_EQ(lines_with(immediate.out, "BOX "),
            std::vector<std::string>{"Critical Error #1|Out of memory|" + std::to_string(0x1000)});
  EXPECT_TRUE(lines_with(immediate.out, "NOT_REACHED").empty());
  EXPECT_EQ(lines_with(immediate.out, "EXIT "), std::vector<std::string>{"code=0 acks=0 closing=0"})
      << "a critical error ends the process at once, without the shutdown protocol";
}

TEST(LifecycleProcess, StartupStateBeforeFirstStatement) {
  auto r = run_harness("startup_state", {"first", "two words", "  third"});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  // 0x40 is bit 6 of the first BIOS keyboard flag byte, the Caps Lock state.
  EXPECT_EQ(lines_with(r.out, "FLAGS1 "), std::vector<std::string>{std::to_string(0x40)}) << "Caps Lock on at launch";
  // Head and tail are both at offset 30, which means an empty buffer.
  EXPECT_EQ(lines_with(r.out, "KEYBUFFER "), std::vector<std::string>{"30 30"});
  // Arguments are joined with one blank each and keep their own blanks: the joining blank and the
  // two in "  third" make three. No quotes are put back around "two words".
  EXPECT_EQ(lines_with(r.out, "COMMAND "), std::vector<std::string>{"[first two words   third]"});
  auto cwd = lines_with(r.out, "CWD ");
  // Needed before the comparison below, which would also hold for two empty lists.
  ASSERT_EQ(cwd.size(), 1u);
  EXPECT_EQ(cwd, lines_with(r.out, "EXE_DIR ")) << "the runtime works in its executable's folder";
  EXPECT_EQ(lines_with(r.out, "START_DIR ").size(), 1u);
  // A cell of 0720 is attribute 7 in the high byte and a space, 0x20, in the low byte.
  EXPECT_EQ(lines_with(r.out, "SCREEN "), std::vector<std::string>{"width=80 row=1 col=1 cell=0720"})
      << "the 80x25 text screen exists before the first statement";
}

// The brackets tell an empty command line from one made of blanks, and from a missing report.
TEST(LifecycleProcess, EmptyCommandLine) {
  auto r = run_harness("startup_state");
  EXPECT_EQ(lines_with(r.out, "COMMAND "), std::vector<std::string>{"[]"});
}

// Automatic display is off from the first call on, and the second call must not turn it back on.
TEST(LifecycleProcess, DisplayTwiceSwitchesToManualThenDrawsAtOnce) {
  auto r = run_harness("display_twice");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(lines_with(r.out, "AFTER_FIRST "), std::vector<std::string>{"autodisplay=0 frames=1"});
  EXPECT_EQ(lines_with(r.out, "AFTER_SECOND "), std::vector<std::string>{"autodisplay=0 frames=1"});
}

TEST(LifecycleProcess, TickCountFollowsTimeOfDay) {
  auto r = run_harness("tick_count");
  auto ticks = lines_with(r.out, "TICKS ");
  ASSERT_EQ(ticks.size(), 1u) << r.out;
  unsigned stored = 0, expected = 0;
  ASSERT_EQ(std::sscanf(ticks[0].c_str(), "%u EXPECTED %u", &stored, &expected), 2);
  // A tick lasts about 55 ms (18.2 a second), so a count refreshed every 16 ms can lag by one at
  // most. The subtraction is unsigned: a stored count ahead of the expected one wraps to a huge
  // value and fails.
  EXPECT_LE(expected - stored, 1u) << "the control thread refreshes the count every 16 ms";
}

TEST(LifecycleProcess, OnTimerHandlerRunsBetweenStatements) {
  auto r = run_harness("on_timer_fires");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(lines_with(r.out, "CALLS "), std::vector<std::string>{"3"});
  // Each line gives the handler number and then its argument.
  for (const auto& h : lines_with(r.out, "HANDLER ")) EXPECT_EQ(h, "7 42");
}

}  // namespace
