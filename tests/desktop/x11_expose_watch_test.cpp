// The expose watcher against a private X server without backing store:
// every way a window's pixels come back into view is reported, an Expose
// that another client sends is not, and the watcher ends with its window.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "frontends/desktop/x11_expose_watch.h"
#include "support/xvfb.h"

// Last: Xlib's macros clash with names in the test framework.
#include "support/x11_test_window.h"

namespace {

std::atomic<int> exposures{0};
void count_exposure() { exposures.fetch_add(1); }

// The watched window and the test's own requests on it.
struct TestWindow : X11TestWindow {
  // Another client's window over the left half, mapped and then destroyed.
  void cover_and_uncover() {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    const Window cover = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 100, 150, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    XMapRaised(display, cover);
    XSync(display, False);
    XDestroyWindow(display, cover);
    XSync(display, False);
  }
  void unmap_and_map() {
    XUnmapWindow(display, window);
    XSync(display, False);
    wait_for(UnmapNotify);
    XMapWindow(display, window);
    XSync(display, False);
  }
  void grow() {
    XResizeWindow(display, window, 300, 200);
    XSync(display, False);
  }
  // An Expose as any client may send one, to everyone who selected it.
  void send_expose() {
    XEvent event{};
    event.type = Expose;
    event.xexpose.window = window;
    event.xexpose.width = 200;
    event.xexpose.height = 150;
    XSendEvent(display, window, False, ExposureMask, &event);
    XSync(display, False);
  }
};

class X11ExposeWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(server_.start(false), "");
    ASSERT_TRUE(window_.create()) << "cannot open " << server_.display();
    exposures = 0;
  }
  void TearDown() override {
    stop_x11_expose_watch();
    window_.destroy();
    server_.stop();
  }
  XvfbServer server_;
  TestWindow window_;
};

TEST_F(X11ExposeWatch, EveryWayBackIntoViewIsReportedAndASentExposeIsNot) {
  ASSERT_TRUE(start_x11_expose_watch(window_.window, count_exposure));
  EXPECT_FALSE(start_x11_expose_watch(window_.window, count_exposure)) << "a second watcher";
  const struct {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"a window over it went away", [&] { window_.cover_and_uncover(); }},
      {"unmapped and mapped again", [&] { window_.unmap_and_map(); }},
      {"made larger", [&] { window_.grow(); }},
  };
  for (const auto& c : cases) {
    // A client's Expose first, then the server's own: the watcher reads
    // them in that order, so a report for the first would show as a count
    // above one once the second has been reported.
    window_.send_expose();
    const int before = exposures.load();
    c.act();
    EXPECT_TRUE(wait_until([&] { return exposures.load() > before; }, 5000)) << c.name;
    window_.send_expose();
    window_.cover_and_uncover();
    EXPECT_TRUE(wait_until([&] { return exposures.load() > before + 1; }, 5000)) << c.name;
    EXPECT_EQ(exposures.load(), before + 2) << c.name << ": a sent Expose was taken for the server's";
  }
}

TEST_F(X11ExposeWatch, EndsWhenStoppedAndWhenItsWindowIsDestroyed) {
  EXPECT_FALSE(start_x11_expose_watch(0, count_exposure)) << "no window";
  ASSERT_TRUE(start_x11_expose_watch(window_.window, count_exposure));
  EXPECT_TRUE(x11_expose_watch_running());
  stop_x11_expose_watch();
  EXPECT_FALSE(x11_expose_watch_running());

  ASSERT_TRUE(start_x11_expose_watch(window_.window, count_exposure));
  XDestroyWindow(window_.display, window_.window);
  XSync(window_.display, False);
  window_.window = 0;
  EXPECT_TRUE(wait_until([] { return !x11_expose_watch_running(); }, 5000));
}

TEST_F(X11ExposeWatch, EndsWhenTheServerGoes) {
  ASSERT_TRUE(start_x11_expose_watch(window_.window, count_exposure));
  // The window's own connection goes first, so that only the watcher's
  // meets the lost server.
  close_x11_connection(window_.display);
  window_.display = nullptr;
  server_.kill_server();
  EXPECT_TRUE(wait_until([] { return !x11_expose_watch_running(); }, 5000));
}

}  // namespace
