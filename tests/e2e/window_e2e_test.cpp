// The program's real window under a private X server: what it shows, read
// back pixel by pixel, the keys it receives, the window fit, full screen,
// its picture after another window covered it, and the close request.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/display/fonts.h"
#include "runtime/screen/palettes.h"
#include "tests/e2e/screen_text.h"
#include "tests/e2e/x11_session.h"

namespace {

constexpr double start_limit = 20;  // start-up waits for a whole second, and Xvfb may be slow

// Text cells drawn into a 640x400 frame at 0-based (row, col).
void put_text(std::vector<uint32_t>& frame, int row, int col, const char* text, int fg, int bg) {
  for (int i = 0; text[i]; ++i) {
    const uint8_t* glyph = glyph_rows(16, static_cast<uint8_t>(text[i]));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        frame[(row * 16 + y) * 640 + (col + i) * 8 + x] =
            (glyph[y * 8 + x] ? palette_256[fg] : palette_256[bg]) & 0xFFFFFF;
  }
}

// The frame window_text draws: text cells over a black 80x25 page.
std::vector<uint32_t> expected_text_frame() {
  std::vector<uint32_t> frame(640 * 400, palette_256[0] & 0xFFFFFF);
  put_text(frame, 2, 4, "Greyfallow window test", 14, 1);
  put_text(frame, 24, 0, "Bottom line", 7, 0);
  return frame;
}

// Pixels of the screenshot region that differ from `expected` scaled into
// (left, top, width, height) by whole factors.
struct Difference {
  long count = 0;
  std::string first;
};
Difference compare_scaled(const Screenshot& shot, const std::vector<uint32_t>& expected, int left, int top,
                          int width, int height) {
  Difference d;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t want = expected[(y * 400 / height) * 640 + x * 640 / width];
      const uint32_t got = shot.at(left + x, top + y);
      if (want != got && d.count++ == 0) {
        std::ostringstream s;
        s << "first at (" << x << "," << y << "): got " << std::hex << got << " want " << want;
        d.first = s.str();
      }
    }
  return d;
}

// window_text prints "Woken" about two seconds after SHOWN; a test that
// takes longer than that on a busy machine may find either picture.
Difference compare_scaled_text(const Screenshot& shot, int left, int top, int width, int height) {
  std::vector<uint32_t> woken = expected_text_frame();
  put_text(woken, 11, 29, "Woken", 10, 0);
  const Difference before = compare_scaled(shot, expected_text_frame(), left, top, width, height);
  const Difference after = compare_scaled(shot, woken, left, top, width, height);
  return after.count < before.count ? after : before;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }
  XvfbServer server;
};

TEST_F(WindowTest, ShowsThePrintedTextPixelForPixelAndIdlesWithoutDrawing) {
  WindowedHarness harness(server.display(), "window_text");
  ASSERT_TRUE(harness.wait_for_line("SHOWN", start_limit)) << harness.output() << harness.errors();
  const WindowInfo window = find_window(server.display(), "Untitled", 5);
  ASSERT_NE(window.id, 0u);
  EXPECT_EQ(window.x, 0);
  EXPECT_EQ(window.y, 0);
  EXPECT_EQ(window.width, 640);
  EXPECT_EQ(window.height, 400);

  const Screenshot shot = capture_root(server.display());
  ASSERT_EQ(shot.width, 1280);
  ASSERT_EQ(shot.height, 1024);
  const Difference d = compare_scaled(shot, expected_text_frame(), 0, 0, 640, 400);
  EXPECT_EQ(d.count, 0) << d.first;

  // While the screen does not change the display thread sleeps: no pass,
  // no upload, no swap in two seconds.
  std::string shown, idle, woken;
  ASSERT_TRUE(harness.wait_for_line("SHOWN", 1, &shown));
  ASSERT_TRUE(harness.wait_for_line("IDLE", 10, &idle)) << harness.output();
  unsigned long long p0, u0, d0, s0, p1, u1, d1, s1, p2, u2, d2, s2;
  ASSERT_EQ(std::sscanf(shown.c_str(), " passes=%llu uploads=%llu draws=%llu swaps=%llu", &p0, &u0, &d0, &s0), 4);
  ASSERT_EQ(std::sscanf(idle.c_str(), " passes=%llu uploads=%llu draws=%llu swaps=%llu", &p1, &u1, &d1, &s1), 4);
  EXPECT_EQ(p1 - p0, 0u) << "passes while idle: " << idle;
  EXPECT_EQ(s1 - s0, 0u) << idle;

  // Then a change is drawn at once: the frame made ready wakes the display
  // thread, and there is no timer that could have found it instead.
  ASSERT_TRUE(harness.wait_for_line("REDRAWN", 10, &woken)) << harness.output();
  ASSERT_EQ(std::sscanf(woken.c_str(), " passes=%llu uploads=%llu draws=%llu swaps=%llu", &p2, &u2, &d2, &s2), 4);
  EXPECT_GE(s2 - s1, 1u) << woken;
  EXPECT_LE(p2 - p1, 3u) << "passes for one change: " << woken;
  std::vector<uint32_t> woken_frame = expected_text_frame();
  put_text(woken_frame, 11, 29, "Woken", 10, 0);
  const Difference after = compare_scaled(capture_root(server.display()), woken_frame, 0, 0, 640, 400);
  EXPECT_EQ(after.count, 0) << after.first;
  std::string delay;
  if (harness.wait_for_line("PRINT_TO_SWAP_MS", 1, &delay)) std::printf("print to swap:%s ms\n", delay.c_str());

  ASSERT_TRUE(send_close_request(server.display(), window.id));
  EXPECT_EQ(harness.wait_exit(5), 0) << harness.errors();
  EXPECT_EQ(harness.errors().find("freeglut"), std::string::npos) << harness.errors();
}

// The countdown clock rewrites one cell 30 times a second. Only the
// changed rows go into the texture then, and after many such changes the
// window must still show exactly the page.
TEST_F(WindowTest, AfterManyOneCellChangesTheWindowStillShowsThePagePixelForPixel) {
  WindowedHarness harness(server.display(), "window_clock_steps");
  ASSERT_TRUE(harness.wait_for_line("SHOWN", start_limit)) << harness.output() << harness.errors();
  const WindowInfo window = find_window(server.display(), "Untitled", 5);
  ASSERT_NE(window.id, 0u);
  struct Counts {
    unsigned long long passes, uploads, draws, swaps, row_uploads, rows;
  };
  auto counts = [&](const char* label) {
    std::string line;
    Counts c{};
    EXPECT_TRUE(harness.wait_for_line(label, 20, &line)) << label << harness.output() << harness.errors();
    EXPECT_EQ(std::sscanf(line.c_str(), " passes=%llu uploads=%llu draws=%llu swaps=%llu row_uploads=%llu rows=%llu",
                          &c.passes, &c.uploads, &c.draws, &c.swaps, &c.row_uploads, &c.rows),
              6)
        << line;
    return c;
  };
  const Counts shown = counts("SHOWN"), settled = counts("SETTLED"), changed = counts("CHANGED");
  // Most of the 47 changes reach the window as an update of one text row;
  // whole uploads are left for frames the renderer missed.
  EXPECT_GE(settled.row_uploads - shown.row_uploads, 20u);
  // One text row each, but the first also spans the rows up to where the
  // cursor was before (the bottom line).
  EXPECT_LE(settled.rows - shown.rows, (settled.row_uploads - shown.row_uploads) * 16 + 400);
  // The last change came only as rows into the texture the others built
  // (a pass that falls between LOCATE and PRINT may add a second update).
  EXPECT_GE(changed.row_uploads - settled.row_uploads, 1u);
  EXPECT_EQ(changed.uploads - settled.uploads, changed.row_uploads - settled.row_uploads);
  EXPECT_GE(changed.rows - settled.rows, 16u);
  // ... and was shown by redrawing only those rows: nothing drawn or
  // swapped whole, yet the picture below is exact.
  EXPECT_EQ(changed.draws - settled.draws, 0u);
  EXPECT_EQ(changed.swaps - settled.swaps, 0u);

  std::vector<uint32_t> expected = expected_text_frame();
  put_text(expected, 1, 33, "7", 15, 0);
  const Screenshot shot = capture_root(server.display());
  ASSERT_EQ(shot.width, 1280);
  const Difference d = compare_scaled(shot, expected, 0, 0, 640, 400);
  EXPECT_EQ(d.count, 0) << d.first;

  ASSERT_TRUE(send_close_request(server.display(), window.id));
  EXPECT_EQ(harness.wait_exit(5), 0) << harness.errors();
  EXPECT_EQ(harness.errors().find("freeglut"), std::string::npos) << harness.errors();
}

// The counts of every CLOCK report so far.
struct ClockCounts {
  unsigned long long passes, uploads, draws, swaps, row_uploads, rows;
};
std::vector<ClockCounts> clock_reports(const std::string& output) {
  std::vector<ClockCounts> reports;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    ClockCounts c{};
    if (std::sscanf(line.c_str(), "CLOCK passes=%llu uploads=%llu draws=%llu swaps=%llu row_uploads=%llu rows=%llu",
                    &c.passes, &c.uploads, &c.draws, &c.swaps, &c.row_uploads, &c.rows) == 6)
      reports.push_back(c);
  }
  return reports;
}

// While the clock cell keeps changing, only its rows are redrawn and shown;
// in full screen with letterbox bars and back in the window, a screenshot
// taken at any moment (the program held still) is the page with some
// digit in the clock cell, pixel for pixel, and the bars are black.
TEST_F(WindowTest, RowsShownOnTheirOwnLeaveTheLetterboxedAndTheWindowedPictureExact) {
  WindowedHarness harness(server.display(), "window_clock");
  ASSERT_TRUE(harness.wait_for_line("SHOWN", start_limit)) << harness.errors();
  WindowInfo window = find_window(server.display(), "Untitled", 5);
  ASSERT_NE(window.id, 0u);
  std::vector<std::vector<uint32_t>> pages;
  for (char digit = '0'; digit <= '9'; ++digit) {
    const char text[2] = {digit, 0};
    pages.push_back(expected_text_frame());
    put_text(pages.back(), 1, 33, text, 15, 0);
  }
  // The screen with the program stopped: what the last present left.
  auto still_shot = [&] {
    kill(harness.pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Screenshot shot = capture_root(server.display());
    kill(harness.pid(), SIGCONT);
    return shot;
  };
  // How the shot differs from the closest page, and from black bars;
  // the digit of that page.
  int digit = -1;
  auto check = [&](const Screenshot& shot, int left, int top, int width, int height, bool bars) {
    Difference best;
    best.count = -1;
    for (size_t i = 0; i < pages.size(); ++i) {
      const Difference d = compare_scaled(shot, pages[i], left, top, width, height);
      if (best.count < 0 || d.count < best.count) {
        best = d;
        digit = static_cast<int>(i);
      }
    }
    if (bars) {
      long bar_pixels = 0;
      for (int y = 0; y < shot.height; ++y)
        if (y < top || y >= top + height)
          for (int x = 0; x < shot.width; ++x) bar_pixels += shot.at(x, y) != 0;
      if (bar_pixels) {
        best.count += bar_pixels;
        best.first += " bars " + std::to_string(bar_pixels);
      }
    }
    return best;
  };
  auto wait_for_size = [&](int w, int h) { return wait_for_window_size(server.display(), window, w, h); };
  auto wait_for_reports = [&](size_t count) {
    for (int i = 0; i < 300 && clock_reports(harness.output()).size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return clock_reports(harness.output());
  };

  // Full screen, aspect kept: alt+Enter three times (stretched, smoothed,
  // aspect kept); the frame is scaled by 2 between bars of 112 rows.
  ASSERT_EQ(xdotool(server.display(), {"mousemove", "100", "100"}), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(xdotool(server.display(), {"key", "alt+Return"}), 0);
  ASSERT_TRUE(wait_for_size(1280, 1024)) << window.width << "x" << window.height;
  Difference d;
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    d = check(still_shot(), 0, 112, 1280, 800, true);
    if (d.count == 0) break;
  }
  ASSERT_EQ(d.count, 0) << "letterboxed picture never appeared: " << d.first;

  // Two reports a full period apart, both in the letterbox: the clock
  // went on changing, and not one pass drew or swapped the whole window.
  const size_t seen = clock_reports(harness.output()).size();
  const std::vector<ClockCounts> reports = wait_for_reports(seen + 2);
  ASSERT_GE(reports.size(), seen + 2) << harness.output();
  const ClockCounts& a = reports[seen];
  const ClockCounts& b = reports[seen + 1];
  EXPECT_GE(b.row_uploads - a.row_uploads, 60u);
  EXPECT_EQ(b.draws - a.draws, 0u);
  EXPECT_EQ(b.swaps - a.swaps, 0u);
  // Shots a few clock steps apart must not all show one digit: a window
  // that stopped showing the rows would pass the comparison. Under a
  // sanitizer on a busy machine the program may get too little time
  // between two shots to step the clock, so shots go on (each exact)
  // until a second digit shows, for up to a couple of seconds.
  std::vector<int> digits;
  const auto clock_moved = [&] { return std::count(digits.begin(), digits.end(), digits.front()) != std::ssize(digits); };
  for (int shot = 0; shot < 12 && (shot < 3 || !clock_moved()); ++shot) {
    std::this_thread::sleep_for(std::chrono::milliseconds(37 * (shot % 3 + 1)));
    d = check(still_shot(), 0, 112, 1280, 800, true);
    EXPECT_EQ(d.count, 0) << "letterbox, shot " << shot << ": " << d.first;
    digits.push_back(digit);
  }
  EXPECT_TRUE(clock_moved()) << "the clock cell stood still at " << digits.front() << " over " << digits.size()
                             << " shots";

  // Back to the window (smoothed, then windowed), and on changing there.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(xdotool(server.display(), {"key", "alt+Return"}), 0);
  ASSERT_TRUE(wait_for_size(640, 400)) << window.width << "x" << window.height;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  for (int shot = 0; shot < 3; ++shot) {
    std::this_thread::sleep_for(std::chrono::milliseconds(37 * shot));
    d = check(still_shot(), 0, 0, 640, 400, false);
    EXPECT_EQ(d.count, 0) << "window, shot " << shot << ": " << d.first;
  }

  ASSERT_TRUE(send_close_request(server.display(), window.id));
  EXPECT_EQ(harness.wait_exit(5), 0) << harness.errors();
  EXPECT_EQ(harness.errors().find("freeglut"), std::string::npos) << harness.errors();
}

// At scale 2 every frame pixel is a 2x2 square of window pixels; the
// window fit keeps 1280x800 as it keeps 640x400 at scale 1, and leaving
// full screen comes back to it.
TEST_F(WindowTest, AtScaleTwoEachFramePixelIsTwoByTwoAndTheFitKeepsTheWindowSize) {
  WindowedHarness harness(server.display(),
                          std::vector<std::string>{"env", "GF_WINDOW_SCALE=2", GF_HARNESS_PATH, "--window", "window_text"});
  ASSERT_TRUE(harness.wait_for_line("SHOWN", start_limit)) << harness.output() << harness.errors();
  WindowInfo window = find_window(server.display(), "Untitled", 5);
  ASSERT_NE(window.id, 0u);
  EXPECT_EQ(window.x, 0);
  EXPECT_EQ(window.y, 0);
  EXPECT_EQ(window.width, 1280);
  EXPECT_EQ(window.height, 800);
  auto picture_difference = [&] {
    const Screenshot shot = capture_root(server.display());
    if (shot.width != 1280 || shot.height != 1024) return Difference{-1, "no screenshot"};
    return compare_scaled_text(shot, 0, 0, 1280, 800);
  };
  Difference d = picture_difference();
  EXPECT_EQ(d.count, 0) << d.first;

  auto wait_for_size = [&](int w, int h) { return wait_for_window_size(server.display(), window, w, h); };
  kill(harness.pid(), SIGSTOP);
  ASSERT_EQ(xdotool(server.display(), {"windowsize", std::to_string(window.id), "800", "600"}), 0);
  EXPECT_TRUE(wait_for_size(800, 600)) << window.width << "x" << window.height;
  kill(harness.pid(), SIGCONT);
  EXPECT_TRUE(wait_for_size(1280, 800)) << window.width << "x" << window.height;

  // Alt+Enter: full screen, then four more steps back to the window.
  ASSERT_EQ(xdotool(server.display(), {"mousemove", "100", "100"}), 0);
  ASSERT_EQ(xdotool(server.display(), {"key", "alt+Return"}), 0);
  ASSERT_TRUE(wait_for_size(1280, 1024)) << window.width << "x" << window.height;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(xdotool(server.display(), {"key", "alt+Return"}), 0);
  EXPECT_TRUE(wait_for_size(1280, 800)) << window.width << "x" << window.height;
  for (int attempt = 0; attempt < 50; ++attempt) {
    d = picture_difference();
    if (d.count == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(d.count, 0) << "after full screen: " << d.first;

  ASSERT_TRUE(send_close_request(server.display(), window.id));
  EXPECT_EQ(harness.wait_exit(5), 0) << harness.errors();
  EXPECT_EQ(harness.errors().find("freeglut"), std::string::npos) << harness.errors();
}

TEST_F(WindowTest, CloseRequestEndsTheProcessWithCodeZeroEveryTime) {
  for (int run = 0; run < 20; ++run) {
    WindowedHarness harness(server.display(), "window_text");
    ASSERT_TRUE(harness.wait_for_line("SHOWN", start_limit)) << "run " << run << harness.errors();
    const WindowInfo window = find_window(server.display(), "Untitled", 5);
    ASSERT_NE(window.id, 0u) << "run " << run;
    // Vary the moment of the request against the 16 ms display timer.
    std::this_thread::sleep_for(std::chrono::milliseconds(run * 7 % 17));
    ASSERT_TRUE(send_close_request(server.display(), window.id));
    EXPECT_EQ(harness.wait_exit(5), 0) << "run " << run << ": " << harness.errors();
    EXPECT_NE(harness.output().find("EXIT code=0 acks=3 closing=1"), std::string::npos) << "run " << run;
    EXPECT_EQ(harness.errors().find("freeglut"), std::string::npos) << "run " << run << ": " << harness.errors();
  }
}

// The key events the program saw, in order.
std::vector<int> key_events(const std::string& output) {
  std::vector<int> keys;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("KEY ", 0) == 0) keys.push_back(std::stoi(line.substr(4)));
  return keys;
}

TEST_F(WindowTest, KeysReachTheProgramAndAHeldKeyRepeatsWithoutReleases) {
  WindowedHarness harness(server.display(), "window_keys");
  ASSERT_TRUE(harness.wait_for_line("READY", start_limit)) << harness.errors();
  const WindowInfo window = find_window(server.display(), "Untitled", 5);
  ASSERT_NE(window.id, 0u);
  // With no window manager, keys go to the window under the pointer.
  ASSERT_EQ(xdotool(server.display(), {"mousemove", "100", "100"}), 0);

  const struct {
    const char* key;
    std::vector<int> events;
  } cases[] = {
      {"a", {97, -97}},
      // xdotool lets go of the modifier first; the letter is then released
      // as the unshifted character.
      {"shift+b", {100304, 66, -100304, -98}},
      {"ctrl+c", {100306, 99, -100306, -99}},
      {"F1", {0x3B00, -0x3B00}},
      {"Left", {0x4B00, -0x4B00}},
      {"Delete", {0x5300, -0x5300}},
      {"Return", {13, -13}},
  };
  for (const auto& c : cases) {
    const size_t before = key_events(harness.output()).size();
    ASSERT_EQ(xdotool(server.display(), {"key", c.key}), 0);
    const std::string last = "KEY " + std::to_string(c.events.back());
    std::vector<int> got;
    for (int i = 0; i < 100; ++i) {
      got = key_events(harness.output());
      if (got.size() >= before + c.events.size()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    got.erase(got.begin(), got.begin() + static_cast<long>(before));
    EXPECT_EQ(got, c.events) << c.key;
  }

  // A held key: repeated presses and one release at the end.
  const size_t before = key_events(harness.output()).size();
  ASSERT_EQ(xdotool(server.display(), {"keydown", "x"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(xdotool(server.display(), {"keyup", "x"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<int> held = key_events(harness.output());
  held.erase(held.begin(), held.begin() + static_cast<long>(before));
  ASSERT_GE(held.size(), 4u) << "no auto-repeat seen";
  EXPECT_EQ(held.back(), -120);
  for (size_t i = 0; i + 1 < held.size(); ++i) EXPECT_EQ(held[i], 120) << "event " << i;

  ASSERT_TRUE(send_close_request(server.display(), window.id));
  EXPECT_EQ(harness.wait_exit(5), 0) << harness.errors();
}

TEST_F(WindowTest, WindowFitUndoesAResizeAndFullScreenLetterboxes) {
  WindowedHarness harness(server.display(), "window_text");
  ASSERT_TRUE(harness.wait_for_line("SHOWN", start_limit)) << harness.errors();
  WindowInfo window = find_window(server.display(), "Untitled", 5);
  ASSERT_NE(window.id, 0u);

  auto wait_for_size = [&](int w, int h) { return wait_for_window_size(server.display(), window, w, h); };

  // The player drags the window to 800x600: the frame size comes back.
  // The program is held still meanwhile, so that the new size is seen
  // before the renderer undoes it.
  kill(harness.pid(), SIGSTOP);
  ASSERT_EQ(xdotool(server.display(), {"windowsize", std::to_string(window.id), "800", "600"}), 0);
  EXPECT_TRUE(wait_for_size(800, 600)) << window.width << "x" << window.height;
  kill(harness.pid(), SIGCONT);
  EXPECT_TRUE(wait_for_size(640, 400)) << window.width << "x" << window.height;

  ASSERT_EQ(xdotool(server.display(), {"mousemove", "100", "100"}), 0);
  // Alt+Enter once: full screen, stretched to 1280x1024.
  ASSERT_EQ(xdotool(server.display(), {"key", "alt+Return"}), 0);
  ASSERT_TRUE(wait_for_size(1280, 1024)) << window.width << "x" << window.height;
  // Twice more: smoothing on, then aspect kept without smoothing. The
  // 1280x1024 screen is relatively taller than 640x400, so the frame is
  // scaled by 2 with black bars of 112 rows above and below.
  ASSERT_EQ(xdotool(server.display(), {"key", "alt+Return"}), 0);
  ASSERT_EQ(xdotool(server.display(), {"key", "alt+Return"}), 0);
  Difference d;
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Screenshot shot = capture_root(server.display());
    ASSERT_EQ(shot.width, 1280);
    d = compare_scaled_text(shot, 0, 112, 1280, 800);
    long bar_pixels = 0;
    for (int y : {0, 111, 912, 1023})
      for (int x = 0; x < 1280; ++x) bar_pixels += shot.at(x, y) != 0;
    if (d.count == 0 && bar_pixels == 0) break;
    d.first += " bars " + std::to_string(bar_pixels);
  }
  EXPECT_EQ(d.count, 0) << d.first;

  // Twice more (smoothing on, then windowed): the window is 640x400 again.
  ASSERT_EQ(xdotool(server.display(), {"key", "alt+Return"}), 0);
  ASSERT_EQ(xdotool(server.display(), {"key", "alt+Return"}), 0);
  EXPECT_TRUE(wait_for_size(640, 400)) << window.width << "x" << window.height;

  ASSERT_TRUE(send_close_request(server.display(), window.id));
  EXPECT_EQ(harness.wait_exit(5), 0) << harness.errors();
  EXPECT_EQ(harness.errors().find("freeglut"), std::string::npos) << harness.errors();
}

// --- a window that was covered ------------------------------------------

// The game window's picture, cut out of a screenshot; empty when the shot
// failed or the window is not wholly on the screen.
Screenshot window_picture(const std::string& display, const WindowInfo& window) {
  const Screenshot shot = capture_root(display);
  Screenshot picture;
  if (shot.width < window.x + window.width || shot.height < window.y + window.height || window.x < 0 || window.y < 0)
    return picture;
  picture.width = window.width;
  picture.height = window.height;
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) picture.pixels.push_back(shot.at(window.x + x, window.y + y));
  return picture;
}

// A rectangle of the window left out of a comparison.
struct Hole {
  int x = 0, y = 0, width = 0, height = 0;
  bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Pixels of `now` that differ from `before` outside `hole`.
Difference picture_difference(const Screenshot& now, const Screenshot& before, Hole hole = {}) {
  Difference d;
  if (now.width != before.width || now.height != before.height) return Difference{-1, "no picture"};
  for (int y = 0; y < now.height; ++y)
    for (int x = 0; x < now.width; ++x)
      if (!hole.holds(x, y) && now.at(x, y) != before.at(x, y) && d.count++ == 0) {
        std::ostringstream s;
        s << "first at (" << x << "," << y << "): got " << std::hex << now.at(x, y) << " want " << before.at(x, y);
        d.first = s.str();
      }
  return d;
}

// The 1-based row that reads `text`, or 0 (also for no picture).
int row_reading(const Screenshot& picture, const std::string& text) {
  if (picture.width < 640 || picture.height < 400) return 0;
  for (int row = 1; row <= 25; ++row)
    if (read_row(picture, row) == text) return row;
  return 0;
}

// The game on an X server that keeps nothing of a covered window (no
// backing store, no compositor), with openbox or with no window manager at
// all. Whatever covered the window and went away, or whatever changed its
// size, the window must show its whole picture again by itself: at a key
// wait, where nothing on the screen changes, as at the command prompt,
// where only the clock does.
class CoveredWindowTest : public ::testing::TestWithParam<bool> {};

TEST_P(CoveredWindowTest, TheWholePictureComesBackAfterACoverAResizeAndFullScreen) {
  XvfbServer server(XvfbOptions{"1280x1024x24", false, GetParam()});
  ASSERT_TRUE(server.running()) << "Xvfb or openbox did not start";
  const std::string& display = server.display();
  WindowedHarness game(display, std::vector<std::string>{GF_GAME_PATH});
  WindowInfo window = find_window(display, "Untitled", start_limit);
  ASSERT_NE(window.id, 0u) << game.errors();
  ASSERT_EQ(window.width, 640);
  ASSERT_EQ(window.height, 400);
  // Keys go to the window under the pointer without a window manager, and
  // to the one openbox focused with it: that is the game's.
  ASSERT_EQ(xdotool(display, {"mousemove", std::to_string(window.x + 320), std::to_string(window.y + 200)}), 0);

  // Up to 15 s for a row that reads `text`; its number, or 0.
  auto wait_for_text = [&](const std::string& text, Screenshot& picture) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    do {
      picture = window_picture(display, window);
      if (const int row = row_reading(picture, text)) return row;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return 0;
  };
  // Within five seconds the window shows `before` again outside `hole`;
  // the last difference otherwise.
  auto wait_for_picture = [&](const Screenshot& before, Hole hole) {
    Difference d;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      d = picture_difference(window_picture(display, window), before, hole);
      if (d.count == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return d;
  };
  // Two other clients' windows over the game's: a large one over most of
  // it, the clock's row included, and a small one over part of that and
  // part of the rest. The small one goes first: the game window is still
  // partly covered, as before, and only the server's exposure says that
  // pixels came back. Then the large one goes. Each time the game window
  // must come back to `before` outside `hole` and outside what still
  // covers it.
  auto cover_and_uncover = [&](const char* where, const Screenshot& before, Hole hole) {
    CoveringWindow large(display, window.x + 40, window.y + 8, 480, 300, 0xFF00FF);
    CoveringWindow small(display, window.x + 400, window.y + 200, 200, 150, 0x00FF00);
    ASSERT_TRUE(large.shown() && small.shown()) << where;
    const Screenshot covered = window_picture(display, window);
    ASSERT_EQ(covered.width, 640) << where;
    ASSERT_EQ(covered.at(200, 200), 0xFF00FFu) << where << ": the cover is not over the game";
    ASSERT_EQ(covered.at(500, 300), 0x00FF00u) << where << ": the cover is not over the game";
    small.remove();
    Difference d;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      Screenshot now = window_picture(display, window);
      // What the large cover still hides is taken as it should be.
      for (int y = 8; y < 308 && now.width == 640; ++y)
        for (int x = 40; x < 520; ++x) now.pixels[static_cast<size_t>(y) * 640 + x] = before.at(x, y);
      d = picture_difference(now, before, hole);
      if (d.count == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    EXPECT_EQ(d.count, 0) << where << ", the small cover gone: " << d.first;
    large.remove();
    d = wait_for_picture(before, hole);
    EXPECT_EQ(d.count, 0) << where << ", both covers gone: " << d.first;
  };

  // The introduction waits for a key; nothing on it changes.
  Screenshot before;
  ASSERT_EQ(wait_for_text("Press any key to Continue...", before), 15) << game.errors();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  before = window_picture(display, window);
  cover_and_uncover("at the key wait", before, {});

  // The command prompt. The second screen takes a key of its own, and keys
  // typed while a screen is drawn are flushed: space until the prompt.
  Screenshot prompt;
  for (int attempt = 0; attempt < 4 && row_reading(prompt, ">") == 0; ++attempt) {
    ASSERT_EQ(xdotool(display, {"key", "space"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    prompt = window_picture(display, window);
  }
  ASSERT_NE(wait_for_text("If you are stuck just type HELP.", prompt), 0);
  ASSERT_NE(wait_for_text(">", before), 0);
  // The countdown clock on row 2 changes all the time; it reads like
  // 29:51.631 from column 34.
  const Hole clock{33 * 8, 16, 9 * 8, 16};
  const std::regex clock_text(" {33}\\d\\d:\\d\\d\\.\\d\\d\\d");
  ASSERT_TRUE(std::regex_match(read_row(before, 2), clock_text)) << read_row(before, 2);
  cover_and_uncover("at the prompt", before, clock);
  const Screenshot now = window_picture(display, window);
  ASSERT_EQ(now.width, 640);
  EXPECT_TRUE(std::regex_match(read_row(now, 2), clock_text)) << read_row(now, 2);

  // A resize the window fit undoes.
  ASSERT_EQ(xdotool(display, {"windowsize", std::to_string(window.id), "800", "600"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(wait_for_window_size(display, window, 640, 400)) << window.width << "x" << window.height;
  Difference d = wait_for_picture(before, clock);
  EXPECT_EQ(d.count, 0) << "after a resize: " << d.first;

  // Alt+Enter through the four full-screen modes and back to the window.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(xdotool(display, {"key", "alt+Return"}), 0);
    if (i == 0) {
      ASSERT_TRUE(wait_for_window_size(display, window, 1280, 1024));
    }
  }
  // (A window manager may put it back elsewhere: the size wait reads where.)
  ASSERT_TRUE(wait_for_window_size(display, window, 640, 400)) << window.width << "x" << window.height;
  d = wait_for_picture(before, clock);
  EXPECT_EQ(d.count, 0) << "back from full screen: " << d.first;

  ASSERT_TRUE(send_close_request(display, window.id));
  EXPECT_EQ(game.wait_exit(10), 0) << game.errors();
  EXPECT_EQ(game.errors().find("freeglut"), std::string::npos) << game.errors();
}

INSTANTIATE_TEST_SUITE_P(NoBackingStore, CoveredWindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
