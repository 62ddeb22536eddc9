// Raising errors and the continue dialog, in process. The ways the dialog
// ends the process are in lifecycle_process_test.cpp.
#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <cstdio>

#include "runtime/core/errors.h"
#include "runtime/core/shared_flags.h"
#include "runtime/lifecycle/float_mode.h"
#include "runtime/lifecycle/line_event.h"
#include "runtime/lifecycle/on_timer.h"
#include "tests/support/scripted_message_box.h"

namespace {

// Error state, the ON TIMER table and the message box backend are global to the process, so each
// test sets them up afresh and undoes its changes. Boxes go to a scripted backend that answers
// Yes.
class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A leftover error would make rt_error ignore the one a test raises, because the first error
    // is kept.
    shared_flags.pending_error = 0;
    shared_flags.event_flag = 0;
    on_timer_startup();
    set_message_box_backend(&boxes);
  }
  void TearDown() override {
    // The backend pointer refers to a member of this fixture, which is destroyed soon after this
    // call.
    set_message_box_backend(nullptr);
    shared_flags.pending_error = 0;
    shared_flags.event_flag = 0;
  }
  ScriptedMessageBox boxes{button_yes};
};

// Raising an error only records it and sets event_flag; the dialog waits for the next
// rt_line_event.
TEST_F(ErrorsTest, NonPositiveNumbersBecomeIllegalFunctionCall) {
  for (int n : {0, -4}) {
    // Without this, the 5 left by the first round would satisfy the check in the second.
    shared_flags.pending_error = 0;
    rt_error(n);
    EXPECT_EQ(shared_flags.pending_error.load(), 5) << n;
    EXPECT_EQ(shared_flags.event_flag.load(), 1);
  }
}

TEST_F(ErrorsTest, FirstErrorWins) {
  rt_error(9);
  rt_error(5);
  rt_error(3);
  EXPECT_EQ(shared_flags.pending_error.load(), 9);
}

TEST_F(ErrorsTest, MessageTable) {
  EXPECT_STREQ(error_message(3), "RETURN without GOSUB");
  EXPECT_STREQ(error_message(9), "Subscript out of range");
  EXPECT_STREQ(error_message(76), "Path not found");
  EXPECT_STREQ(error_message(313), "Source and destination memory have been freed");
  // Gaps in the table and numbers outside it share one fallback text. 11 and 257 are among them
  // although they are critical errors: the box for 11 has its own wording, "Division by zero".
  for (int unknown : {0, 11, 15, 77, 257, 314, -1}) EXPECT_STREQ(error_message(unknown), "Unprintable error") << unknown;
}

TEST_F(ErrorsTest, DialogShowsLineMessageAndAsksToContinue) {
  rt_error(5);
  // With 0 and a null file name, the dialog reports the first argument as a line of the main
  // module.
  rt_line_event(120, 0, nullptr);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, "Unhandled Error #5");
  EXPECT_EQ(boxes.shown()[0].text, "Line: 120 (in main module)\nIllegal function call\nContinue?");
  EXPECT_EQ(boxes.shown()[0].style, unsigned(box_system_modal | box_yes_no));
  EXPECT_EQ(shared_flags.pending_error.load(), 0) << "Yes clears the error";
  EXPECT_EQ(shared_flags.event_flag.load(), 0);
}

TEST_F(ErrorsTest, DialogNamesIncludedFileAndItsLine) {
  rt_error(15);
  // The included file's own line, 7, replaces the main module's line, 40. Error 15 has no text of
  // its own, so only the caption tells which error it was.
  rt_line_event(40, 7, "helpers.bi");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Line: 7 (in helpers.bi)\nUnprintable error\nContinue?");
  EXPECT_EQ(boxes.shown()[0].caption, "Unhandled Error #15");
}

// With no answer to go by, the runtime clears the error and lets the program run on, just as after
// Yes.
TEST_F(ErrorsTest, BoxThatFailsToAppearCountsAsContinue) {
  ScriptedMessageBox failing{box_failed};
  set_message_box_backend(&failing);
  rt_error(6);
  rt_line_event(1, 0, nullptr);
  EXPECT_EQ(failing.shown().size(), 1u);
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
}

// The second error gets through only because Yes cleared the first; while 5 was pending,
// rt_error(9) would have been ignored.
TEST_F(ErrorsTest, LaterErrorOpensNewDialog) {
  rt_error(5);
  rt_line_event(10, 0, nullptr);
  rt_error(9);
  rt_line_event(11, 0, nullptr);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[1].text, "Line: 11 (in main module)\nSubscript out of range\nContinue?");
}

// These numbers end the process inside rt_error instead of waiting for the next statement. Being
// critical is not enough: 300 also ends the program, but only once rt_line_event reports it with
// its line.
TEST_F(ErrorsTest, ImmediateCriticalNumbers) {
  for (int n : {11, 256, 257, 259, 260, 261, 262, 263, 270, 271, 502, 510, 518}) EXPECT_TRUE(is_immediate_critical(n)) << n;
  for (int n : {1, 5, 9, 258, 300, 313, 501, 519}) EXPECT_FALSE(is_immediate_critical(n)) << n;
}

using ErrorsDeathTest = ErrorsTest;

// Each statement runs in a child process, so swapping the backend there does not affect this one.
// With no backend, the box is written to stderr, where the pattern can match it. The caption
// counts from 500, so 512 shows as #12, while 11 gets no number.
TEST_F(ErrorsDeathTest, OutOfMemoryCaptionsNameTheAllocation) {
  // Each critical box ends the process with exit code 0 after showing it.
  EXPECT_EXIT(rt_error(504), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        set_message_box_backend(nullptr);
        rt_error(512);
      },
      ::testing::ExitedWithCode(0), "\\[Critical Error #12\\]\nOut of memory");
  EXPECT_EXIT(
      {
        set_message_box_backend(nullptr);
        rt_error(11);
      },
      ::testing::ExitedWithCode(0), "\\[Critical Error\\]\nDivision by zero");
}

// The floating-point signal interrupts the faulting thread wherever it is,
// perhaps holding a lock the box needs; the box is shown by another thread
// while the faulting one waits, and the process ends with exit code 0.
class ThreadTellingBox : public MessageBoxBackend {
 public:
  // Writes to stderr because the parent process matches only that. pthread_t is opaque, so the
  // threads are compared with pthread_equal.
  int show(const std::string& text, const std::string& caption, unsigned) override {
    std::fprintf(stderr, "[%s] %s, shown on %s\n", caption.c_str(), text.c_str(),
                 pthread_equal(pthread_self(), faulting) ? "the faulting thread" : "another thread");
    return button_ok;
  }
  pthread_t faulting{};
};

// std::raise delivers the signal to the calling thread, the one recorded in faulting beforehand,
// so the box can tell whether it was shown from inside the handler's thread.
TEST_F(ErrorsDeathTest, FloatSignalIsReportedFromAnotherThread) {
  EXPECT_EXIT(
      {
        static ThreadTellingBox box;
        box.faulting = pthread_self();
        set_message_box_backend(&box);
        rt_install_float_signal_handler();
        std::raise(SIGFPE);
      },
      ::testing::ExitedWithCode(0), "\\[Critical Error\\] Division by zero, shown on another thread");
}

}  // namespace
