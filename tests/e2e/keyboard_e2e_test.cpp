// The keyboard of the desktop front end with real key presses under a
// private X server: what reaches the key buffer and the key-event queue,
// Pause and Ctrl+Break through the key watcher, Caps Lock from the X
// server's state, the X11 error dialog, and the time from a key press to
// INKEY$ returning it.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x11_session.h"

namespace {

using namespace std::chrono_literals;
constexpr double start_limit = 20;  // start-up waits for a whole second, and Xvfb may be slow

long long monotonic_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The rest of every output line that starts with prefix.
std::vector<std::string> lines_after(const std::string& output, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

std::vector<int> key_events(const std::string& output) {
  std::vector<int> keys;
  for (const std::string& v : lines_after(output, "KEY ")) keys.push_back(std::stoi(v));
  return keys;
}

template <class T>
std::vector<T> from(const std::vector<T>& all, size_t start) {
  return std::vector<T>(all.begin() + static_cast<long>(std::min(start, all.size())), all.end());
}

// Polls until done() holds; false after the limit.
template <class Done>
bool eventually(Done done, double seconds = 3) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

struct DisplayConnection {
  explicit DisplayConnection(const std::string& name) : dpy(XOpenDisplay(name.c_str())) {}
  ~DisplayConnection() {
    if (dpy) XCloseDisplay(dpy);
  }
  Display* dpy;
};

class DesktopKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }

  // The harness with the desktop front end, its window found and under the
  // pointer: with no window manager, keys go to the window under it.
  void start(const std::string& scenario) {
    harness = std::make_unique<WindowedHarness>(
        server.display(), std::vector<std::string>{GF_HARNESS_PATH, "--desktop", scenario});
    ASSERT_TRUE(harness->wait_for_line("READY", start_limit)) << harness->output() << harness->errors();
    window = find_window(server.display(), "Untitled", 5);
    ASSERT_NE(window.id, 0u);
    ASSERT_EQ(xdotool(server.display(), {"mousemove", "100", "100"}), 0);
  }
  void key(const std::string& name) { ASSERT_EQ(xdotool(server.display(), {"key", name}), 0) << name; }
  void close_and_expect_exit() {
    ASSERT_TRUE(send_close_request(server.display(), window.id));
    EXPECT_EQ(harness->wait_exit(5), 0) << harness->errors();
  }

  XvfbServer server;
  std::unique_ptr<WindowedHarness> harness;
  WindowInfo window;
};

TEST_F(DesktopKeyboardTest, KeysGiveTheirBufferPairsAndPressAndReleaseEvents) {
  start("keyboard_echo");
  // PAIR is (character, scan code) as stored in the key buffer, with the
  // length of the INKEY$ string that took it. xdotool lets go of the
  // modifier before the key, so the key's release comes last.
  const int ctrl = 100306, shift = 100304, alt = 100308;
  const struct {
    const char* key;
    std::vector<int> events;
    std::vector<std::string> pairs;
  } cases[] = {
      {"a", {97, -97}, {"97 30 1"}},
      {"shift+b", {shift, 66, -shift, -98}, {"66 48 1"}},
      {"BackSpace", {8, -8}, {"8 14 1"}},
      {"Return", {13, -13}, {"13 28 1"}},
      {"Tab", {9, -9}, {"9 15 1"}},
      {"Escape", {27, -27}, {"27 1 1"}},
      {"Up", {0x4800, -0x4800}, {"0 72 2"}},
      {"Down", {0x5000, -0x5000}, {"0 80 2"}},
      {"Left", {0x4B00, -0x4B00}, {"0 75 2"}},
      {"Right", {0x4D00, -0x4D00}, {"0 77 2"}},
      {"Home", {0x4700, -0x4700}, {"0 71 2"}},
      {"Next", {0x5100, -0x5100}, {"0 81 2"}},
      {"Delete", {0x5300, -0x5300}, {"0 83 2"}},
      {"F1", {0x3B00, -0x3B00}, {"0 59 2"}},
      {"F10", {0x4400, -0x4400}, {"0 68 2"}},
      {"F11", {0x8500, -0x8500}, {"0 133 2"}},
      {"F12", {0x8600, -0x8600}, {"0 134 2"}},
      {"shift+F1", {shift, 0x3B00, -shift, -0x3B00}, {"0 84 2"}},
      {"ctrl+F2", {ctrl, 0x3C00, -ctrl, -0x3C00}, {"0 95 2"}},
      {"ctrl+Left", {ctrl, 0x4B00, -ctrl, -0x4B00}, {"0 115 2"}},
      // Ctrl+letter arrives as the letter; the pair carries the control code.
      {"ctrl+a", {ctrl, 97, -ctrl, -97}, {"1 30 1"}},
      {"ctrl+z", {ctrl, 122, -ctrl, -122}, {"26 44 1"}},
      {"alt+x", {alt, 120, -alt, -120}, {"0 45 2"}},
      // Shift and Ctrl alone put nothing into the buffer.
      {"shift", {shift, -shift}, {}},
      {"ctrl", {ctrl, -ctrl}, {}},
  };
  for (const auto& c : cases) {
    const size_t events_before = key_events(harness->output()).size();
    const size_t pairs_before = lines_after(harness->output(), "PAIR ").size();
    key(c.key);
    eventually([&] {
      const std::string out = harness->output();
      return key_events(out).size() >= events_before + c.events.size() &&
             lines_after(out, "PAIR ").size() >= pairs_before + c.pairs.size();
    });
    // Anything extra would show up in this time too.
    std::this_thread::sleep_for(50ms);
    const std::string out = harness->output();
    EXPECT_EQ(from(key_events(out), events_before), c.events) << c.key;
    EXPECT_EQ(from(lines_after(out, "PAIR "), pairs_before), c.pairs) << c.key;
  }
  close_and_expect_exit();
}

TEST_F(DesktopKeyboardTest, PauseHoldsTheProgramAndTheNextKeyOnlyResumesIt) {
  start("keyboard_echo");
  auto alive = [&] { return lines_after(harness->output(), "ALIVE ").size(); };
  ASSERT_TRUE(eventually([&] { return alive() >= 2; }));

  const size_t events_before = key_events(harness->output()).size();
  key("Pause");
  // The program parks at its next statement; after that no statement runs.
  std::this_thread::sleep_for(200ms);
  const size_t held = alive();
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(alive(), held) << "statements ran while paused";

  key("a");
  ASSERT_TRUE(eventually([&] { return alive() > held + 2; })) << "the key did not resume the program";
  std::this_thread::sleep_for(100ms);
  // The resuming press reaches neither the queue nor the buffer; the
  // releases (Pause's, then the letter's) are reported as usual.
  EXPECT_EQ(from(key_events(harness->output()), events_before), (std::vector<int>{-100019, -97}));
  EXPECT_TRUE(lines_after(harness->output(), "PAIR ").empty()) << harness->output();

  // The next key is an ordinary key again.
  key("b");
  EXPECT_TRUE(eventually([&] { return lines_after(harness->output(), "PAIR ") == std::vector<std::string>{"98 48 1"}; }))
      << harness->output();
  close_and_expect_exit();
}

TEST_F(DesktopKeyboardTest, CtrlBreakEndsTheProcessWithCodeZeroWithoutAPrompt) {
  start("keyboard_echo");
  key("ctrl+Pause");
  // No key is needed after it: the process ends by itself.
  EXPECT_EQ(harness->wait_exit(5), 0) << harness->errors();
  const std::string out = harness->output();
  EXPECT_NE(out.find("EXIT code=0 acks=3 closing=1"), std::string::npos) << out;
  // Break is used up by the runtime: of the presses only Ctrl shows (the
  // releases may or may not be read before the program stops), and nothing
  // was put into the buffer.
  std::vector<int> presses;
  for (int v : key_events(out))
    if (v > 0) presses.push_back(v);
  EXPECT_EQ(presses, (std::vector<int>{100306})) << out;
  EXPECT_TRUE(lines_after(out, "PAIR ").empty()) << out;
}

TEST_F(DesktopKeyboardTest, CapsLockToggledOutsideTheWindowShowsInTheFlagByte) {
  start("keyboard_echo");
  // Off the window: the key goes to the root window, and the program can
  // learn of it only from the X server's lock state.
  ASSERT_EQ(xdotool(server.display(), {"mousemove", "1000", "900"}), 0);
  DisplayConnection x(server.display());
  ASSERT_NE(x.dpy, nullptr);
  auto caps_locked = [&] {
    XkbStateRec state{};
    XkbGetState(x.dpy, XkbUseCoreKbd, &state);
    return (state.locked_mods & LockMask) != 0;
  };
  ASSERT_FALSE(caps_locked());
  unsigned long long ready_queries = 0;
  {
    std::string ready;
    ASSERT_TRUE(harness->wait_for_line("READY", 1, &ready));
    ASSERT_EQ(std::sscanf(ready.c_str(), " flags1=%*u queries=%llu", &ready_queries), 1) << ready;
  }

  std::vector<long long> latencies_us;
  for (int turn = 0; turn < 6; ++turn) {
    const bool want_on = turn % 2 == 0;
    const size_t flags_before = lines_after(harness->output(), "FLAGS1 ").size();
    std::thread press([&] { xdotool(server.display(), {"key", "Caps_Lock"}); });
    // The moment the server's state changed, polled on a connection of our own.
    long long changed_us = 0;
    for (int i = 0; i < 20000 && !changed_us; ++i) {
      if (caps_locked() == want_on) changed_us = monotonic_us();
      else std::this_thread::sleep_for(100us);
    }
    press.join();
    ASSERT_NE(changed_us, 0) << "xdotool did not toggle Caps Lock";
    std::vector<std::string> flags;
    ASSERT_TRUE(eventually([&] {
      flags = from(lines_after(harness->output(), "FLAGS1 "), flags_before);
      return !flags.empty();
    }, 2)) << "turn " << turn;
    unsigned value = 0;
    long long seen_us = 0;
    unsigned long long queries = 0;
    ASSERT_EQ(std::sscanf(flags[0].c_str(), "%u %lld %llu", &value, &seen_us, &queries), 3);
    EXPECT_EQ((value & 0x40) != 0, want_on) << "turn " << turn << ": " << flags[0];
    // The key watcher keeps the lock state from the server's own events:
    // the sync asked the server nothing since the program started.
    EXPECT_EQ(queries, ready_queries) << "turn " << turn << ": " << flags[0];
    EXPECT_EQ(value & ~0x40u, 0u) << flags[0];
    latencies_us.push_back(seen_us - changed_us);
  }
  // Each change also comes as a key event of the lock key.
  const std::vector<int> lock_events{100301, -100301, 100301, -100301, 100301, -100301};
  EXPECT_TRUE(eventually([&] { return key_events(harness->output()) == lock_events; })) << harness->output();
  std::sort(latencies_us.begin(), latencies_us.end());
  std::printf("CAPS_LOCK_LATENCY_MS min=%.1f median=%.1f max=%.1f (server state change to 0x417 bit 6)\n",
              latencies_us.front() / 1000.0, latencies_us[latencies_us.size() / 2] / 1000.0,
              latencies_us.back() / 1000.0);
  ASSERT_EQ(xdotool(server.display(), {"mousemove", "100", "100"}), 0);
  close_and_expect_exit();
}

// The window that has the input focus.
unsigned long focused_window(const std::string& display) {
  DisplayConnection x(display);
  if (!x.dpy) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x.dpy, &focus, &revert);
  return focus;
}

TEST_F(DesktopKeyboardTest, ErrorDialogIsAnsweredYesAndNoWithRealKeys) {
  start("error_dialog_desktop");
  const struct {
    const char* keys;
    bool continues;
  } answers[] = {
      {"y", true},
      {"Return", true},  // Yes has the focus at first
      {"n", false},
  };
  int turn = 0;
  for (const auto& a : answers) {
    ++turn;
    const WindowInfo dialog = find_window(server.display(), "Unhandled Error #5", 10);
    ASSERT_NE(dialog.id, 0u) << "no dialog for error " << turn << harness->output() << harness->errors();
    // The dialog takes the focus itself; keys sent before that would go to
    // the game window.
    ASSERT_TRUE(eventually([&] { return focused_window(server.display()) == dialog.id; }))
        << "the dialog did not take the focus";
    key(a.keys);
    const std::string continued = "CONTINUED " + std::to_string(turn);
    if (a.continues) {
      EXPECT_TRUE(harness->wait_for_line(continued, 5)) << a.keys << ": " << harness->output();
    } else {
      EXPECT_EQ(harness->wait_exit(5), 0) << harness->errors();
      EXPECT_EQ(harness->output().find(continued), std::string::npos) << harness->output();
      EXPECT_NE(harness->output().find("EXIT code=0"), std::string::npos) << harness->output();
    }
  }
  // No scripted box stood in for the X11 dialog.
  EXPECT_EQ(harness->output().find("BOX "), std::string::npos) << harness->output();
}

// Records when a connection of its own sees each key press on the window:
// the moment the X server hands the key out, to the program and to us alike.
class KeyPressObserver {
 public:
  KeyPressObserver(const std::string& display, unsigned long window) : x_(display) {
    if (!x_.dpy) return;
    XSelectInput(x_.dpy, window, KeyPressMask);
    XSync(x_.dpy, False);
    thread_ = std::thread([this] { run(); });
  }
  ~KeyPressObserver() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return x_.dpy != nullptr; }
  std::vector<long long> presses_us() {
    std::lock_guard<std::mutex> hold(lock_);
    return presses_;
  }

 private:
  void run() {
    pollfd p{ConnectionNumber(x_.dpy), POLLIN, 0};
    while (!stop_) {
      if (!XPending(x_.dpy)) {
        poll(&p, 1, 20);
        continue;
      }
      XEvent e;
      XNextEvent(x_.dpy, &e);
      if (e.type == KeyPress) {
        const long long now = monotonic_us();
        std::lock_guard<std::mutex> hold(lock_);
        presses_.push_back(now);
      }
    }
  }
  DisplayConnection x_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<long long> presses_;
  std::thread thread_;
};

// The latency figure is printed, not asserted: it is a measurement.
TEST_F(DesktopKeyboardTest, InkeyWaitLoopReturnsEachKeyPressed) {
  start("inkey_wait");
  KeyPressObserver observer(server.display(), window.id);
  ASSERT_TRUE(observer.ok());
  const std::string letters = "abcdefghijklmnopqrst";
  for (size_t i = 0; i < letters.size(); ++i) {
    // Varied gaps, long enough for the wait loop to reach its slowest polling.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 37 * (i % 7)));
    key(std::string(1, letters[i]));
  }
  std::vector<std::string> got;
  EXPECT_TRUE(eventually([&] {
    got = lines_after(harness->output(), "INKEY_AT ");
    return got.size() >= letters.size();
  }));
  const std::vector<long long> presses = observer.presses_us();
  ASSERT_EQ(got.size(), letters.size()) << harness->output();
  ASSERT_EQ(presses.size(), letters.size());
  std::vector<double> latencies_ms;
  for (size_t i = 0; i < got.size(); ++i) {
    long long at = 0;
    unsigned c = 0, s = 0;
    ASSERT_EQ(std::sscanf(got[i].c_str(), "%lld %u %u", &at, &c, &s), 3);
    EXPECT_EQ(c, static_cast<unsigned>(letters[i])) << "key " << i;
    latencies_ms.push_back((at - presses[i]) / 1000.0);
  }
  std::sort(latencies_ms.begin(), latencies_ms.end());
  std::printf("INKEY_LATENCY_MS n=%zu min=%.2f median=%.2f p90=%.2f max=%.2f (X server hands out the press to INKEY$ returns it)\n",
              latencies_ms.size(), latencies_ms.front(), latencies_ms[latencies_ms.size() / 2],
              latencies_ms[latencies_ms.size() * 9 / 10], latencies_ms.back());
  close_and_expect_exit();
}

}  // namespace
