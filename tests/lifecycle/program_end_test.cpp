// END in a real runtime: each case runs start-up in a child process (a
// death test), drives the keyboard from the child's main thread and
// reports what it saw on stderr.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/low_memory.h"
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/lifecycle/program_end.h"
#include "runtime/lifecycle/startup.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_cells.h"
#include "runtime/strings/string_storage.h"

namespace {

std::string page0_row(int row) {
  std::string text;
  const uint8_t* cells = low_memory.bytes + mem::text_pages + (row - 1) * 160;
  for (int col = 0; col < 80; ++col) text += static_cast<char>(load_cell(cells + col * 2) & 0xFF);
  return text;
}

bool wait_for_row(int row, const std::string& start, int timeout_ms = 5000) {
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    if (page0_row(row).rfind(start, 0) == 0) return true;
    sleep_ms(10);
  }
  return false;
}

void press(int32_t code) {
  key_down(code);
  key_up(code);
}

void report(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
}

// The last screen: text on page 0, then a narrow text view and output
// redirected to page 1, with a key typed before END.
void program_ending_in_end() {
  auto print = [](const char* text) {
    const uint32_t base = temp_count();
    rt_print(rt_string_literal(text, static_cast<int32_t>(std::strlen(text))), 1);
    rt_temp_cleanup(base, 0);
  };
  print("The last screen of the game.");
  rt_view_print(5, 10, 3);
  rt_set_dest(1, 1);
  press('x');
  rt_end();
}

void start_runtime() {
  add_exit_observer([](int code) {
    std::fprintf(stderr, "EXIT code=%d acks=%d\n", code, shared_flags.thread_acks.load());
  });
  char name[] = "program_end_test";
  char* argv[] = {name, nullptr};
  RuntimeOptions options;
  options.program_main = program_ending_in_end;
  runtime_startup(1, argv, options);
}

TEST(ProgramEndDeathTest, PromptOnBottomRowWaitsForARealKey) {
  EXPECT_EXIT(
      {
        start_runtime();
        if (!wait_for_row(25, "Press any key to continue")) report("NO_PROMPT");
        if (page0_row(25) == "Press any key to continue" + std::string(55, ' ')) report("PROMPT_ROW_EXACT");
        if (page0_row(1).rfind("The last screen of the game.", 0) == 0) report("LAST_SCREEN_KEPT");
        sleep_ms(300);
        report("TYPED_AHEAD_KEY_DID_NOT_END");
        press(key::shift_left);
        press(key::caps_lock);
        press(key::caps_lock);
        sleep_ms(300);
        report("MODIFIERS_DID_NOT_END");
        press(0x4800);  // an arrow key puts a two-byte code into the buffer
        for (;;) sleep_ms(100);
      },
      ::testing::ExitedWithCode(0),
      "PROMPT_ROW_EXACT\nLAST_SCREEN_KEPT\nTYPED_AHEAD_KEY_DID_NOT_END\nMODIFIERS_DID_NOT_END\n"
      "EXIT code=0 acks=3\n");
}

TEST(ProgramEndDeathTest, CloseRequestDuringPromptEnds) {
  EXPECT_EXIT(
      {
        start_runtime();
        if (wait_for_row(25, "Press any key to continue")) report("PROMPT_SHOWN");
        shared_flags.exit_request.fetch_or(1);
        for (;;) sleep_ms(100);
      },
      ::testing::ExitedWithCode(0), "PROMPT_SHOWN\nEXIT code=0 acks=3\n");
}

}  // namespace
