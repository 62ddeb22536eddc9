// Our layer over the operating system.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/platform/tty_question.h"
#include "runtime/platform/wall_clock.h"
#include "tests/support/scripted_message_box.h"

namespace {

// The folder is what stands before the last slash, without that slash. So "/a/b/" gives "/a/b", a
// bare name gives an empty string, and only the root keeps its slash.
TEST(Platform, FolderOf) {
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/usr/games/greyfallow", "/usr/games"},
      {"/greyfallow", "/"},
      {"greyfallow", ""},
      {"/a/b/", "/a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_of(c.path), c.folder) << c.path;
}

TEST(Platform, ExecutableAndDirectories) {
  const std::string exe = executable_path();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(access(exe.c_str(), X_OK), 0);
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that run later.
  const std::string start = current_directory();
  ASSERT_TRUE(change_directory("/"));
  EXPECT_EQ(current_directory(), "/");
  // A change that fails must leave the process where it was, still in "/".
  EXPECT_FALSE(change_directory("/no/such/folder/here"));
  EXPECT_EQ(current_directory(), "/");
  ASSERT_TRUE(change_directory(start));
}

TEST(Platform, ClockIsMonotonicMillisecondsAndSleepsWait) {
  const int64_t a = clock_ms();
  EXPECT_GE(a, 0);
  sleep_ms(20);
  const int64_t b = clock_ms();
  EXPECT_GE(b - a, 20);
  // A sleep of zero must return, and the clock may stand still across it but not run back.
  sleep_ms(0);
  EXPECT_GE(clock_ms(), b);
}

TEST(Platform, LocalTimeOfDayMatchesCalendar) {
  // With the zone fixed to UTC, local midnight is known on every machine; tzset makes the C
  // library read the variable.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2026-12-13 12:00:00.500 UTC
  const int64_t noon = 1797163200000LL + 500;
  EXPECT_EQ(local_ms_since_midnight(noon), 43200500u);
  // Noon and a half second is 43,200,500 ms into the day. Taking that away lands exactly on
  // midnight, and adding 43,199,499 instead reaches 86,399,999, the day's last millisecond.
  EXPECT_EQ(local_ms_since_midnight(noon - 43200500), 0u);
  EXPECT_EQ(local_ms_since_midnight(noon + 43199499), 86399999u);
  auto now = wall_clock_ms();
  ASSERT_TRUE(now.has_value());
  EXPECT_LT(*local_ms_since_midnight(*now), 86400000u);
  unsetenv("TZ");
  tzset();
}

TEST(Platform, ScriptedBoxesAnswerInOrderAndRecord) {
  // Queued answers go first and the constructor's answer serves once the queue is empty: the first
  // box gets No, the second OK.
  ScriptedMessageBox boxes{button_ok};
  boxes.queue_answer(button_no);
  set_message_box_backend(&boxes);
  EXPECT_EQ(show_message_box("first", "A", box_yes_no), button_no);
  EXPECT_EQ(show_message_box("second", "B", box_ok), button_ok);
  // The backend points at a local object, so it is unset before that object goes out of scope.
  set_message_box_backend(nullptr);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].text, "first");
  EXPECT_EQ(boxes.shown()[1].caption, "B");
}

TEST(Platform, ConsoleBoxWithoutTerminalFailsYesNo) {
  // A Yes/No box with no terminal to ask must fail at once, not block.
  if (FILE* tty = std::fopen("/dev/tty", "r+")) {
    std::fclose(tty);
    GTEST_SKIP() << "a controlling terminal is attached";
  }
  ConsoleMessageBox terminal;
  // No answer can be assumed for Yes/No, so it reports failure, while a box with only an OK button
  // can answer itself.
  EXPECT_EQ(terminal.show("text", "caption", box_yes_no), box_failed);
  EXPECT_EQ(terminal.show("text", "caption", box_ok), button_ok);
}

// The yes/no question on a controlling terminal, asked by a child process
// that owns a pseudo-terminal; its exit code is the reply (0 yes, 1 no,
// 2 unavailable). `answer` is typed into the terminal after the prompt
// appears; with none the child's give-up test turns true after 200 ms.
struct TtyRun {
  // Stays -1 if the fork fails, a signal ends the child or the time runs out, so it matches none
  // of the expected replies.
  int reply = -1;
  std::string shown;
};

TtyRun ask_in_a_pty(const char* answer) {
  TtyRun run;
  int master = -1;
  // The child gets the new pseudo-terminal as its controlling terminal, whether or not the test
  // run has one.
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    // Static, so the lambda below can read it without a capture.
    static auto begun = std::chrono::steady_clock::now();
    const TtyReply reply = ask_tty_yes_no("Continue? [y/n] ", [] {
      return std::chrono::steady_clock::now() - begun > std::chrono::milliseconds(200);
    });
    // _exit skips the exit handlers and the unflushed output that the child copied from the test
    // process.
    _exit(reply == TtyReply::yes ? 0 : reply == TtyReply::no ? 1 : 2);
  }
  if (child < 0) return run;
  bool typed = false, open = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    // The poll paces the loop at 10 ms. After the child's side has closed it would return at once,
    // so the sleep below takes over.
    if (open && poll(&p, 1, 10) > 0) {
      char buffer[256];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) run.shown.append(buffer, static_cast<size_t>(n));
      open = n > 0;  // the child closed its side
    } else if (!open) {
      usleep(10000);
    }
    // The answer waits for the prompt, and a write that fails is tried again on the next round.
    if (answer && !typed && run.shown.find("[y/n]") != std::string::npos) {
      typed = write(master, answer, std::strlen(answer)) > 0;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      run.reply = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
  }
  if (run.reply < 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  close(master);
  return run;
}

// "maybe" begins with neither letter, so the question goes on to the next line and takes its N as
// no.
TEST(Platform, TtyQuestionReadsTheFirstLetterOfALineAndGivesUpWhenAsked) {
  const struct {
    const char* typed;
    int reply;
  } cases[] = {{"y\n", 0}, {"No thanks\n", 1}, {"maybe\nN\n", 1}, {nullptr, 2}};
  for (const auto& c : cases) {
    const TtyRun run = ask_in_a_pty(c.typed);
    EXPECT_EQ(run.reply, c.reply) << (c.typed ? c.typed : "(nothing typed)") << " shown: " << run.shown;
    EXPECT_NE(run.shown.find("Continue? [y/n] "), std::string::npos) << run.shown;
  }
}

}  // namespace
