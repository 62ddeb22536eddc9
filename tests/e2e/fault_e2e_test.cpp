// Faults that reach the program while it waits in its real window: the
// window's close request, Ctrl+Break and the X server going away, each at
// one of the places the program waits (its command input, a key wait, the
// END prompt, a pause, the error dialog). Every one must end the process
// promptly with exit code 0. The game itself is used wherever it can get to
// the place; it cannot raise an error on demand once its window is up, so
// the dialog cases run the harness with the X11 dialog instead.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/screen_text.h"
#include "tests/e2e/x11_session.h"

namespace {

using namespace std::chrono_literals;
constexpr double start_limit = 20;  // start-up waits for a whole second, and Xvfb may be slow
// How long the process may take to end after the fault; generous, to catch
// hangs and spins on a busy machine, not to measure.
constexpr double end_limit = 5;

enum class Place { command_input, key_wait, end_prompt, paused, error_dialog };
enum class Fault { close_request, ctrl_break, server_killed, server_terminated };

struct FaultCase {
  const char* name;
  Place place;
  Fault fault;
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const FaultCase fault_cases[] = {
    {"CloseRequestAtCommandInput", Place::command_input, Fault::close_request},
    {"CloseRequestAtKeyWait", Place::key_wait, Fault::close_request},
    {"CloseRequestAtEndPrompt", Place::end_prompt, Fault::close_request},
    {"CloseRequestWhilePaused", Place::paused, Fault::close_request},
    {"CloseRequestWhileErrorDialogIsUp", Place::error_dialog, Fault::close_request},
    {"CtrlBreakAtCommandInput", Place::command_input, Fault::ctrl_break},
    {"CtrlBreakAtKeyWait", Place::key_wait, Fault::ctrl_break},
    {"CtrlBreakAtEndPrompt", Place::end_prompt, Fault::ctrl_break},
    {"CtrlBreakWhilePaused", Place::paused, Fault::ctrl_break},
    {"CtrlBreakWhileErrorDialogIsUp", Place::error_dialog, Fault::ctrl_break},
    {"ServerKilledAtCommandInput", Place::command_input, Fault::server_killed},
    {"ServerTerminatedAtCommandInput", Place::command_input, Fault::server_terminated},
    {"ServerKilledWhileErrorDialogIsUp", Place::error_dialog, Fault::server_killed},
    {"ServerTerminatedWhileErrorDialogIsUp", Place::error_dialog, Fault::server_terminated},
};

struct DisplayConnection {
  explicit DisplayConnection(const std::string& name) : dpy(XOpenDisplay(name.c_str())) {}
  ~DisplayConnection() {
    if (dpy) XCloseDisplay(dpy);
  }
  Display* dpy;
};

unsigned long focused_window(const std::string& display) {
  DisplayConnection x(display);
  if (!x.dpy) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x.dpy, &focus, &revert);
  return focus;
}

template <class Done>
bool eventually(Done done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class FaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }

  // The game, its window under the pointer (with no window manager keys go
  // to the window under it), through the introduction to its first command:
  // the prompt shown and the countdown clock on row 2, to the thousandth of
  // a second, running while the command is typed.
  void start_game() {
    program = std::make_unique<WindowedHarness>(server.display(), std::vector<std::string>{GF_GAME_PATH});
    window = find_window(server.display(), "Untitled", start_limit);
    ASSERT_NE(window.id, 0u) << program->errors();
    ASSERT_EQ(xdotool(server.display(), {"mousemove", "320", "200"}), 0);
    ASSERT_NE(wait_for_row("Press any key to Continue..."), 0) << screen();
    key("space");
    key("space");
    ASSERT_NE(wait_for_row(">"), 0) << screen();
    ASSERT_TRUE(eventually([&] { return clock_moves(); }, 5)) << screen();
  }

  // The harness raising errors once its window is up, the first error's
  // dialog shown and holding the keyboard.
  void start_error_dialog() {
    program = std::make_unique<WindowedHarness>(
        server.display(), std::vector<std::string>{GF_HARNESS_PATH, "--desktop", "error_dialog_desktop"});
    ASSERT_TRUE(program->wait_for_line("READY", start_limit)) << program->output() << program->errors();
    window = find_window(server.display(), "Untitled", 5);
    ASSERT_NE(window.id, 0u);
    ASSERT_EQ(xdotool(server.display(), {"mousemove", "100", "100"}), 0);
    const WindowInfo dialog = find_window(server.display(), "Unhandled Error #5", 10);
    ASSERT_NE(dialog.id, 0u) << program->output() << program->errors();
    ASSERT_TRUE(eventually([&] { return focused_window(server.display()) == dialog.id; }, 5))
        << "the dialog did not take the focus";
  }

  void reach(Place place) {
    if (place == Place::error_dialog) return start_error_dialog();
    start_game();
    if (HasFatalFailure()) return;
    switch (place) {
      case Place::command_input:
        break;
      case Place::key_wait:
        type("help");
        key("Return");
        ASSERT_NE(wait_for_row("PRESS ANY KEY..."), 0) << screen();
        break;
      case Place::end_prompt:
        type("quit");
        key("Return");
        ASSERT_EQ(wait_for_row("Press any key to continue"), 25) << screen();
        break;
      case Place::paused:
        key("Pause");
        // Held at a statement: the clock stops.
        ASSERT_TRUE(eventually([&] { return !clock_moves(); }, 5)) << screen();
        break;
      case Place::error_dialog:
        break;
    }
  }

  void apply(Fault fault) {
    switch (fault) {
      case Fault::close_request: ASSERT_TRUE(send_close_request(server.display(), window.id)); break;
      case Fault::ctrl_break: key("ctrl+Break"); break;
      case Fault::server_killed: server.kill_server(SIGKILL); break;
      case Fault::server_terminated: server.kill_server(SIGTERM); break;
    }
  }

  void key(const std::string& name) { ASSERT_EQ(xdotool(server.display(), {"key", name}), 0) << name; }
  void type(const std::string& text) {
    ASSERT_EQ(xdotool(server.display(), {"type", "--delay", "40", text}), 0) << text;
  }

  // The 1-based row that reads `text` in a fresh screenshot, or 0 after
  // the time limit.
  int wait_for_row(const std::string& text, double seconds = 10) {
    int found = 0;
    eventually(
        [&] {
          last_ = capture_root(server.display());
          if (last_.width < 640 || last_.height < 400) return false;
          for (int row = 1; row <= 25 && !found; ++row)
            if (read_row(last_, row) == text) found = row;
          return found != 0;
        },
        seconds);
    return found;
  }
  // Whether row 2 (the clock, to the thousandth of a second) changes
  // within a short while.
  bool clock_moves() {
    const std::string before = read_row(capture_root(server.display()), 2);
    std::this_thread::sleep_for(300ms);
    last_ = capture_root(server.display());
    return read_row(last_, 2) != before;
  }
  std::string screen() const {
    std::string all;
    if (last_.width < 640 || last_.height < 400) return "(no screenshot)";
    for (int row = 1; row <= 25; ++row) all += read_row(last_, row) + "\n";
    return all;
  }

  XvfbServer server;
  std::unique_ptr<WindowedHarness> program;
  WindowInfo window;
  Screenshot last_;
};

TEST_P(FaultTest, EndsWithExitCodeZero) {
  const FaultCase& c = GetParam();
  reach(c.place);
  if (HasFatalFailure()) return;
  const size_t errors_before = program->errors().size();
  apply(c.fault);
  if (HasFatalFailure()) return;
  EXPECT_EQ(program->wait_exit(end_limit), 0) << "ended late or not with code 0\n" << program->errors();
  // A lost server may be worth a line, not pages of Xlib complaints.
  const std::string after = program->errors().substr(errors_before);
  EXPECT_LE(std::count(after.begin(), after.end(), '\n'), 1) << after;
  if (c.place == Place::error_dialog) {
    // The normal shutdown, with both workers' acknowledgements.
    EXPECT_NE(program->output().find("EXIT code=0 acks=3 closing=1"), std::string::npos) << program->output();
  }
}

INSTANTIATE_TEST_SUITE_P(Fault, FaultTest, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
