// Lock and modifier state, and the key watcher's Pause, Break and Scroll
// Lock, against a private X server driven by xdotool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/desktop/x11_connection.h"
#include "frontends/desktop/x11_key_state.h"
#include "frontends/desktop/x11_key_watch.h"
#include "runtime/core/key_state.h"
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/keyboard_state.h"
#include "support/child_process.h"
#include "support/xvfb.h"

// Last: Xlib's macros clash with names in the test framework.
#include "support/x11_test_window.h"

namespace {

void xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ChildResult r = run_child(argv, {}, 10);
  ASSERT_EQ(r.exit_code, 0) << "xdotool " << args.front() << ": " << r.err;
}

// The game window's stand-in, with the keyboard focus.
struct TestWindow : X11TestWindow {
  bool create() {
    if (!X11TestWindow::create()) return false;
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    return true;
  }
};

void reset_keyboard() {
  keyboard_clear_for_tests();
  shared_flags.stop_requested = 0;
  shared_flags.suspended = 0;
  shared_flags.event_flag = 0;
  shared_flags.closing = 0;
}

std::vector<int64_t> drain_events() {
  std::vector<int64_t> events;
  for (int64_t v = key_event_pop(); v != 0; v = key_event_pop()) events.push_back(v);
  return events;
}

class X11Keys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!XvfbServer::available()) return;
    server_ = new XvfbServer;
    failure_ = server_->start();
    if (failure_.empty() && !window_.create()) failure_ = "cannot open " + server_->display();
  }
  static void TearDownTestSuite() {
    stop_x11_key_watch();
    window_.destroy();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(failure_, "");
    reset_keyboard();
  }
  void TearDown() override {
    stop_x11_key_watch();
    reset_keyboard();
  }

  static inline XvfbServer* server_ = nullptr;
  static inline std::string failure_;
  static inline TestWindow window_;
};

TEST_F(X11Keys, CapsAndNumLockFollowTheServer) {
  ASSERT_TRUE(install_x11_key_state());
  KeyStateSource& source = key_state_source();
  struct Case {
    const char* keysym;
    LockKey lock;
  } const cases[] = {{"Caps_Lock", LockKey::caps}, {"Num_Lock", LockKey::num}};
  for (const Case& c : cases) {
    const bool before = source.lock_on(c.lock);
    xdotool({"key", c.keysym});
    EXPECT_TRUE(wait_until([&] { return source.lock_on(c.lock) != before; })) << c.keysym;
    xdotool({"key", c.keysym});
    EXPECT_TRUE(wait_until([&] { return source.lock_on(c.lock) == before; })) << c.keysym;
  }
  // Neither lock reports the other's state.
  xdotool({"key", "Caps_Lock"});
  ASSERT_TRUE(wait_until([&] { return source.lock_on(LockKey::caps); }));
  EXPECT_FALSE(source.lock_on(LockKey::num));
  xdotool({"key", "Caps_Lock"});
  set_key_state_source(nullptr);
}

TEST_F(X11Keys, HeldModifiersLeftAndRight) {
  X11KeyState source(open_x11_connection());
  struct Case {
    const char* keysym;
    HeldKey key;
    HeldKey other_side;
  } const cases[] = {
      {"Shift_L", HeldKey::shift_left, HeldKey::shift_right},
      {"Control_L", HeldKey::ctrl_left, HeldKey::ctrl_right},
      {"Alt_L", HeldKey::alt_left, HeldKey::alt_right},
      // xdotool presses the left key too for these, so only the right one is checked.
      {"Shift_R", HeldKey::shift_right, HeldKey::shift_right},
      {"Control_R", HeldKey::ctrl_right, HeldKey::ctrl_right},
      {"Alt_R", HeldKey::alt_right, HeldKey::alt_right},
      {"Scroll_Lock", HeldKey::scroll_lock, HeldKey::scroll_lock},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(source.held(c.key)) << c.keysym;
    xdotool({"keydown", c.keysym});
    EXPECT_TRUE(wait_until([&] { return source.held(c.key); })) << c.keysym;
    if (c.other_side != c.key) {
      EXPECT_FALSE(source.held(c.other_side)) << c.keysym;
    }
    xdotool({"keyup", c.keysym});
    EXPECT_TRUE(wait_until([&] { return !source.held(c.key); })) << c.keysym;
  }
}

TEST_F(X11Keys, PauseArrivesAsDownThenUp) {
  ASSERT_TRUE(start_x11_key_watch(window_.window));
  EXPECT_FALSE(start_x11_key_watch(window_.window)) << "a second watcher";
  xdotool({"keydown", "Pause"});
  ASSERT_TRUE(wait_until([] { return key_is_down(key::pause); }));
  // Key intake suspends the program on the press and queues no press event.
  EXPECT_EQ(shared_flags.suspended & 1, 1);
  xdotool({"keyup", "Pause"});
  ASSERT_TRUE(wait_until([] { return !key_is_down(key::pause); }));
  EXPECT_EQ(drain_events(), (std::vector<int64_t>{-key::pause}));
  EXPECT_EQ(shared_flags.stop_requested, 0);
}

TEST_F(X11Keys, CtrlPauseIsBreakEvenWhenCtrlIsLetGoFirst) {
  ASSERT_TRUE(start_x11_key_watch(window_.window));
  xdotool({"key", "ctrl+Pause"});
  ASSERT_TRUE(wait_until([] { return drain_events() == std::vector<int64_t>{-key::break_key}; }));
  EXPECT_EQ(shared_flags.stop_requested, 1);
  EXPECT_FALSE(key_is_down(key::break_key));
  EXPECT_EQ(shared_flags.suspended, 0) << "Break is not Pause";

  // The release carries keysym Pause once Ctrl is up; it must still end Break.
  reset_keyboard();
  xdotool({"keydown", "Control_L", "keydown", "Pause"});
  ASSERT_TRUE(wait_until([] { return key_is_down(key::break_key); }));
  xdotool({"keyup", "Control_L", "keyup", "Pause"});
  ASSERT_TRUE(wait_until([] { return !key_is_down(key::break_key); }));
  EXPECT_FALSE(key_is_down(key::pause));
  EXPECT_EQ(drain_events(), (std::vector<int64_t>{-key::break_key}));
}

TEST_F(X11Keys, ScrollLockTogglesOncePerPressNotPerRepeat) {
  ASSERT_TRUE(start_x11_key_watch(window_.window));
  ASSERT_TRUE(x11_scroll_lock_tracked());
  const bool before = x11_scroll_lock_on();
  const bool listed_before = key_is_down(key::scroll_lock_on);

  // Held long enough for the server's auto-repeat (660 ms delay) to fire.
  xdotool({"keydown", "Scroll_Lock", "sleep", "1.2", "keyup", "Scroll_Lock"});
  ASSERT_TRUE(wait_until([] { return !key_is_down(key::scroll_lock_key); }));
  const std::vector<int64_t> events = drain_events();
  ASSERT_GE(events.size(), 3u) << "no auto-repeat seen; the test proves nothing";
  EXPECT_EQ(events.back(), -key::scroll_lock_key);
  for (size_t i = 0; i + 1 < events.size(); ++i) EXPECT_EQ(events[i], key::scroll_lock_key) << i;
  EXPECT_EQ(x11_scroll_lock_on(), !before);
  EXPECT_EQ(key_is_down(key::scroll_lock_on), !listed_before);

  // The key-state source reports the watcher's count.
  X11KeyState source(open_x11_connection());
  EXPECT_EQ(source.lock_on(LockKey::scroll), !before);
  xdotool({"key", "Scroll_Lock"});
  ASSERT_TRUE(wait_until([&] { return source.lock_on(LockKey::scroll) == before; }));
  EXPECT_EQ(key_is_down(key::scroll_lock_on), listed_before);
}

TEST_F(X11Keys, WatcherEndsOnShutdownAndOnWindowLoss) {
  EXPECT_FALSE(start_x11_key_watch(0));
  EXPECT_FALSE(start_x11_key_watch(0x7fffff)) << "no such window";
  EXPECT_FALSE(x11_key_watch_running());

  ASSERT_TRUE(start_x11_key_watch(window_.window));
  EXPECT_TRUE(x11_key_watch_running());
  // Shutdown is noticed at the end of the watcher's poll slice (500 ms).
  shared_flags.closing = 1;
  EXPECT_TRUE(wait_until([] { return !x11_key_watch_running(); }, 2000));
  shared_flags.closing = 0;

  // A window of its own, destroyed under the watcher.
  Window doomed = XCreateSimpleWindow(window_.display, DefaultRootWindow(window_.display), 0, 0, 10, 10, 0, 0, 0);
  XSync(window_.display, False);
  ASSERT_TRUE(start_x11_key_watch(doomed));
  XDestroyWindow(window_.display, doomed);
  XSync(window_.display, False);
  EXPECT_TRUE(wait_until([] { return !x11_key_watch_running(); }, 1000));
}

// The server dies under every connection: the watcher ends quietly and the
// key state answers "off" instead of the process exiting.
TEST(X11ServerLoss, WatcherAndKeyStateSurvive) {
  if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
#if defined(__SANITIZE_THREAD__)
  // libX11 releases its connection lock twice in the call that discovers the
  // lost server; ThreadSanitizer reports that inside the library. The test
  // runs in the other builds.
  GTEST_SKIP() << "libX11's own lock misuse on server loss trips ThreadSanitizer";
#endif
  XvfbServer server;
  ASSERT_EQ(server.start(), "");
  TestWindow window;
  ASSERT_TRUE(window.create());
  X11KeyState source(open_x11_connection());
  ASSERT_TRUE(start_x11_key_watch(window.window));
  server.kill_server();
  EXPECT_TRUE(wait_until([] { return !x11_key_watch_running(); }, 2000));
  EXPECT_FALSE(source.lock_on(LockKey::caps));
  EXPECT_FALSE(source.held(HeldKey::shift_left));
  stop_x11_key_watch();
  window.destroy();
}

}  // namespace
