// The X message box: found by its caption, answered by keys, clicks and a
// window-manager close, shown from worker threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "frontends/desktop/x11_connection.h"
#include "frontends/desktop/x11_message_box.h"
#include "runtime/core/message_box.h"
#include "runtime/core/shared_flags.h"
#include "support/child_process.h"
#include "support/xvfb.h"

// Last: its macros (None, Bool ...) clash with names in the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

const char* const error_text = "Line: 120 (in main module)\nIllegal function call\nContinue?";
const char* const error_caption = "Unhandled Error #5";

// Bounds of the waits on the server and its windows: generous for a busy
// machine, yet a test that fails still ends in seconds.
constexpr int appear_ms = 10000;
constexpr auto answer_limit = std::chrono::seconds(5);

ChildResult xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_child(argv, {}, 10);
}

// The id of the window titled exactly `caption` once it exists; 0 when it
// does not appear in time.
Window wait_for_window_named(const std::string& caption) {
  Window found = 0;
  wait_until(
      [&] {
        const ChildResult r = xdotool({"search", "--name", "^" + caption + "$"});
        if (r.exit_code == 0) found = std::strtoul(r.out.c_str(), nullptr, 10);
        return found != 0;
      },
      appear_ms);
  return found;
}

// A message box shown on a worker thread, as the program's threads show
// them. However the test goes, the box is taken down when this goes out of
// scope, the way shutdown takes it down: a failed assertion must not leave
// the worker on a box nobody answers (the future would wait for it for
// ever, and the test with it).
class BoxOnWorker {
 public:
  explicit BoxOnWorker(std::function<int()> show) : answer_(std::async(std::launch::async, std::move(show))) {}
  BoxOnWorker(unsigned style = box_yes_no | box_system_modal, const char* caption = error_caption,
              unsigned long parent = 0)
      : BoxOnWorker([=] {
          X11MessageBox box(parent);
          return box.show(error_text, caption, style);
        }) {}
  ~BoxOnWorker() {
    if (answered(std::chrono::milliseconds(0))) return;
    shared_flags.closing = 1;
    const bool closed = answered(answer_limit);
    shared_flags.closing = 0;
    if (closed) return;
    std::fprintf(stderr, "a message box stayed up after shutdown asked it to close; giving up\n");
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  }
  BoxOnWorker(const BoxOnWorker&) = delete;
  BoxOnWorker& operator=(const BoxOnWorker&) = delete;

  // True too once the answer has been taken.
  bool answered(std::chrono::milliseconds within) {
    return !answer_.valid() || answer_.wait_for(within) == std::future_status::ready;
  }
  // The answer, or -1 when the box does not close within five seconds.
  int answer() { return answer_.valid() && answered(answer_limit) ? answer_.get() : -1; }

 private:
  std::future<int> answer_;
};

std::string property_text(Display* d, Window w, const char* name, const char* type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, XInternAtom(d, type, False), &actual,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 8) text.assign(reinterpret_cast<char*>(data), count);
    if (format == 32) {
      // Atoms and windows come back as longs; name atoms, print windows.
      for (unsigned long i = 0; i < count; ++i) {
        const unsigned long v = reinterpret_cast<unsigned long*>(data)[i];
        if (actual == XA_ATOM) {
          char* atom_name = XGetAtomName(d, v);
          text += std::string(text.empty() ? "" : " ") + (atom_name ? atom_name : "?");
          if (atom_name) XFree(atom_name);
        } else {
          text += std::to_string(v);
        }
      }
    }
    XFree(data);
  }
  return text;
}

class X11MessageBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!XvfbServer::available()) return;
    server_ = new XvfbServer;
    failure_ = server_->start();
    if (failure_.empty()) {
      display_ = open_x11_connection();
      if (display_ == nullptr) failure_ = "cannot open " + server_->display();
    }
  }
  static void TearDownTestSuite() {
    close_x11_connection(display_);
    display_ = nullptr;
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(failure_, "");
  }

  // Waits for the box to appear and take the keyboard; 0 when it does not.
  Window wait_for_box(const char* caption = error_caption) {
    const Window found = wait_for_window_named(caption);
    const bool focused = found != 0 && wait_until(
                                           [&] {
                                             Window focus = 0;
                                             int revert = 0;
                                             XGetInputFocus(display_, &focus, &revert);
                                             return focus == found;
                                           },
                                           appear_ms);
    return focused ? found : 0;
  }

  void send_close_request(Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &event);
    XSync(display_, False);
  }

  // Clicks at (x, y) inside the window, counted from its bottom edge when y is negative.
  void click(Window w, int x, int y) {
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(display_, w, &a));
    if (y < 0) y += a.height;
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(y), "click", "1"})
                  .exit_code,
              0);
  }

  static inline XvfbServer* server_ = nullptr;
  static inline std::string failure_;
  static inline Display* display_ = nullptr;
};

TEST_F(X11MessageBoxTest, TitleTypeAndPlace) {
  Window parent = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 50, 50, 0, 0, 0);
  XSync(display_, False);
  BoxOnWorker shown(box_yes_no | box_system_modal, error_caption, parent);
  const Window box = wait_for_box();
  ASSERT_NE(box, 0u) << "no box appeared with the keyboard";
  EXPECT_EQ(property_text(display_, box, "WM_NAME", "STRING"), error_caption);
  EXPECT_EQ(property_text(display_, box, "_NET_WM_NAME", "UTF8_STRING"), error_caption);
  EXPECT_EQ(property_text(display_, box, "_NET_WM_WINDOW_TYPE", "ATOM"), "_NET_WM_WINDOW_TYPE_DIALOG");
  EXPECT_EQ(property_text(display_, box, "WM_TRANSIENT_FOR", "WINDOW"), std::to_string(parent));
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(display_, box, &a));
  EXPECT_NEAR(a.x, (1024 - a.width) / 2, 2);
  EXPECT_NEAR(a.y, (768 - a.height) / 2, 2);
  // Wide enough for the longest line in the 6-pixel "fixed" font.
  EXPECT_GE(a.width, 6 * 21);
  EXPECT_EQ(xdotool({"key", "y"}).exit_code, 0);
  EXPECT_EQ(shown.answer(), button_yes);
  XDestroyWindow(display_, parent);
  XSync(display_, False);
}

TEST_F(X11MessageBoxTest, KeysAnswerYesNoBoxes) {
  struct Case {
    std::vector<std::string> keys;
    int expected;
  } const cases[] = {
      {{"y"}, button_yes},      {{"Y"}, button_yes},      {{"n"}, button_no},
      {{"Return"}, button_yes}, {{"Escape"}, button_no},  {{"Tab", "Return"}, button_no},
      {{"Tab", "Tab", "space"}, button_yes},               {{"Right", "KP_Enter"}, button_no},
  };
  for (const Case& c : cases) {
    BoxOnWorker shown;
    ASSERT_NE(wait_for_box(), 0u) << c.keys[0];
    std::vector<std::string> args{"key"};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    EXPECT_EQ(xdotool(args).exit_code, 0);
    EXPECT_EQ(shown.answer(), c.expected) << c.keys[0] << " (" << c.keys.size() << " keys)";
  }
}

TEST_F(X11MessageBoxTest, OkBoxAnswersOkToEverything) {
  for (const char* key : {"Return", "Escape", "close"}) {
    BoxOnWorker shown(box_ok | box_system_modal, "Critical Error #1");
    const Window box = wait_for_box("Critical Error #1");
    ASSERT_NE(box, 0u) << key;
    EXPECT_EQ(xdotool({"key", "y"}).exit_code, 0);  // no Yes here: the box stays
    EXPECT_FALSE(shown.answered(std::chrono::milliseconds(150)));
    if (std::string(key) == "close")
      send_close_request(box);
    else
      EXPECT_EQ(xdotool({"key", key}).exit_code, 0);
    EXPECT_EQ(shown.answer(), button_ok) << key;
  }
}

TEST_F(X11MessageBoxTest, CloseRequestCountsAsNo) {
  BoxOnWorker shown;
  const Window box = wait_for_box();
  ASSERT_NE(box, 0u);
  send_close_request(box);
  EXPECT_EQ(shown.answer(), button_no);
}

TEST_F(X11MessageBoxTest, ClicksOnButtonsOnly) {
  // Yes sits left of the centre line and No right of it, in the bottom row.
  struct Case {
    int from_centre;
    int expected;
  } const cases[] = {{-40, button_yes}, {40, button_no}};
  for (const Case& c : cases) {
    BoxOnWorker shown;
    const Window box = wait_for_box();
    ASSERT_NE(box, 0u);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(display_, box, &a));
    click(box, 8, 8);  // the text, not a button
    click(box, a.width / 2, -28);  // the gap between the buttons
    EXPECT_FALSE(shown.answered(std::chrono::milliseconds(150)));
    click(box, a.width / 2 + c.from_centre, -28);
    EXPECT_EQ(shown.answer(), c.expected) << c.from_centre;
  }
}

TEST_F(X11MessageBoxTest, ShownFromWorkerWhileAnotherConnectionIsBusy) {
  // This thread keeps drawing on its own connection, as the display thread
  // does with the game window, while a worker shows the box.
  Window game = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 320, 200, 0, 0, 0);
  XMapWindow(display_, game);
  GC gc = XCreateGC(display_, game, 0, nullptr);
  BoxOnWorker shown;
  std::atomic<bool> box_up{false};
  std::atomic<bool> answered{false};
  std::thread player([&] {
    const Window found = wait_for_window_named(error_caption);
    box_up = found != 0;
    if (found != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      send_close_request(found);
    }
    answered = true;
  });
  int rounds_while_up = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(appear_ms + 1000);
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    XSetForeground(display_, gc, static_cast<unsigned long>(rounds_while_up * 997));
    XFillRectangle(display_, game, gc, 0, 0, 320, 200);
    XSync(display_, False);
    if (box_up && !answered) ++rounds_while_up;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  player.join();
  ASSERT_TRUE(box_up) << "no box appeared";
  EXPECT_EQ(shown.answer(), button_no);
  // About 300 ms at 5 ms a round; a drawing thread held up by the box would
  // manage a handful at most.
  EXPECT_GT(rounds_while_up, 20);
  XFreeGC(display_, gc);
  XDestroyWindow(display_, game);
  XSync(display_, False);
}

TEST_F(X11MessageBoxTest, ShutdownTakesTheBoxDown) {
  BoxOnWorker shown;
  ASSERT_NE(wait_for_box(), 0u);
  shared_flags.closing = 1;
  const int result = shown.answer();
  shared_flags.closing = 0;
  EXPECT_EQ(result, box_failed);
}

TEST_F(X11MessageBoxTest, TerminalWithoutDisplayThenInstalledBackend) {
  const std::string display = std::getenv("DISPLAY");
  unsetenv("DISPLAY");
  EXPECT_FALSE(install_x11_message_boxes(0));
  // An OK box still reaches the player, on the terminal.
  X11MessageBox box;
  EXPECT_EQ(box.show("Out of memory", "Critical Error #1", box_ok), button_ok);
  setenv("DISPLAY", display.c_str(), 1);

  ASSERT_TRUE(install_x11_message_boxes(0));
  BoxOnWorker shown(
      [] { return show_message_box("Out of memory", "Critical Error #1", box_ok | box_system_modal); });
  const Window found = wait_for_window_named("Critical Error #1");
  ASSERT_NE(found, 0u);
  send_close_request(found);
  EXPECT_EQ(shown.answer(), button_ok);
  set_message_box_backend(nullptr);
}

// With a window manager the box is reparented into a frame; it must still
// get the keyboard and answer a close from the frame.
TEST(X11MessageBoxWithWindowManager, KeyAndCloseAnswer) {
  if (!XvfbServer::available() || access("/usr/bin/openbox", X_OK) != 0)
    GTEST_SKIP() << "Xvfb or openbox is not installed";
  XvfbServer server;
  ASSERT_EQ(server.start(), "");
  ASSERT_TRUE(server.start_window_manager());
  struct Case {
    const char* action;
    int expected;
  } const cases[] = {{"n", button_no}, {"y", button_yes}, {"close", button_no}};
  for (const Case& c : cases) {
    BoxOnWorker shown;
    const Window box = wait_for_window_named(error_caption);
    ASSERT_NE(box, 0u) << c.action;
    const std::string id = std::to_string(box);
    std::string focus;
    ASSERT_TRUE(wait_until(
        [&] {
          const std::string out = xdotool({"getwindowfocus"}).out;
          focus = out.substr(0, out.find('\n'));
          return focus == id;
        },
        appear_ms))
        << c.action << ": the box " << id << " never had the focus; the last focused window was " << focus;
    if (std::string(c.action) == "close") {
      // What the frame's close button does.
      ASSERT_EQ(xdotool({"key", "alt+F4"}).exit_code, 0);
    } else {
      ASSERT_EQ(xdotool({"key", c.action}).exit_code, 0);
    }
    EXPECT_EQ(shown.answer(), c.expected) << c.action;
  }
}

}  // namespace
