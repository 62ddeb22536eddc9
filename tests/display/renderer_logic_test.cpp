// The renderer's logic without a window: viewport and letterbox, window
// fit, full-screen requests, when a pass draws at all, and the program's
// window statements.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/shared_flags.h"
#include "runtime/display/renderer_state.h"
#include "runtime/display/viewport.h"
#include "runtime/display/window_scale.h"
#include "runtime/display/window_statements.h"
#include "runtime/keyboard/full_screen_request.h"

namespace {

// The corners are inclusive: x2 and y2 name the last pixel covered, so a 640x400 frame at the
// origin ends at 639 and 399. Code that takes them as one past the end would be a pixel short or
// long.
TEST(Viewport, FrameAndWindowOfOneSizeMapOneToOne) {
  const Viewport v = compute_viewport(640, 400, 640, 400, 0, 0, false);
  EXPECT_EQ(v.x1, 0);
  EXPECT_EQ(v.y1, 0);
  EXPECT_EQ(v.x2, 639);
  EXPECT_EQ(v.y2, 399);
  EXPECT_EQ(v.scale_x, 1.0f);
  EXPECT_EQ(v.scale_y, 1.0f);
  EXPECT_FALSE(v.smooth);
  EXPECT_EQ(v.bars, bars_none);
}

// Full-screen mode 2 uses the smaller of the two side ratios and centres the result. On 1920x1080
// the ratios are 3 and 2.7, so the frame becomes 1728x1080 and (1920 - 1728) / 2 = 96 columns stay
// free on each side. On 1280x1024 they are 2 and 2.56, which gives 1280x800 with 112 rows above
// and below.
TEST(Viewport, ScalingModes) {
  const struct {
    const char* name;
    int ww, wh, full_screen, resize_mode;
    bool smooth_setting;
    int x1, y1, width, height, bars;
    bool smooth;
  } cases[] = {
      // Full screen, aspect kept, on 16:9: bars left and right.
      {"fs2 1920x1080", 1920, 1080, 2, 0, false, 96, 0, 1728, 1080, bars_left_right, false},
      // The same on 5:4: bars above and below.
      {"fs2 1280x1024", 1280, 1024, 2, 0, true, 0, 112, 1280, 800, bars_top_bottom, true},
      // Stretched: the whole screen, no bars.
      {"fs1 1920x1080", 1920, 1080, 1, 0, false, 0, 0, 1920, 1080, bars_none, false},
      // Aspect kept on a screen of the frame's own aspect: no bars.
      {"fs2 1280x800", 1280, 800, 2, 0, false, 0, 0, 1280, 800, bars_none, false},
      // Windowed and resized, resize_mode 0: the frame at its own size.
      {"windowed 800x600 mode 0", 800, 600, 0, 0, true, 0, 0, 640, 400, bars_none, false},
      // resize_mode 1 stretches, 2 also smooths; full_screen_smooth only
      // counts in full screen.
      {"windowed 800x600 mode 1", 800, 600, 0, 1, true, 0, 0, 800, 600, bars_none, false},
      {"windowed 800x600 mode 2", 800, 600, 0, 2, false, 0, 0, 800, 600, bars_none, true},
  };
  // The last inclusive pixel and the scale factors are derived here from the position and size in
  // the table, so a new case needs just the rectangle, bars and smoothing. The divisors 640 and
  // 400 are tied to the frame size passed in the call and have to change with it.
  for (const auto& c : cases) {
    const Viewport v = compute_viewport(640, 400, c.ww, c.wh, c.full_screen, c.resize_mode, c.smooth_setting);
    EXPECT_EQ(v.x1, c.x1) << c.name;
    EXPECT_EQ(v.y1, c.y1) << c.name;
    EXPECT_EQ(v.width, c.width) << c.name;
    EXPECT_EQ(v.height, c.height) << c.name;
    EXPECT_EQ(v.x2, c.x1 + c.width - 1) << c.name;
    EXPECT_EQ(v.y2, c.y1 + c.height - 1) << c.name;
    EXPECT_EQ(v.bars, c.bars) << c.name;
    EXPECT_EQ(v.smooth, c.smooth) << c.name;
    EXPECT_FLOAT_EQ(v.scale_x, static_cast<float>(c.width) / 640) << c.name;
    EXPECT_FLOAT_EQ(v.scale_y, static_cast<float>(c.height) / 400) << c.name;
  }
}

// Each bar rectangle is x, y, width, height, the left bar first. The right one begins where the
// picture ends, at 96 + 1728 = 1824, and its 96 columns reach exactly to 1920.
TEST(Viewport, BarsCoverEverythingOutsideTheViewport) {
  const Viewport v = compute_viewport(640, 400, 1920, 1080, 2, 0, false);
  const BarRects b = bar_rects(v, 1920, 1080);
  EXPECT_EQ(std::vector<int>(b.rect[0], b.rect[0] + 4), (std::vector<int>{0, 0, 96, 1080}));
  EXPECT_EQ(std::vector<int>(b.rect[1], b.rect[1] + 4), (std::vector<int>{1824, 0, 96, 1080}));
  // map_to_viewport takes inclusive frame corners but returns a position and a size. Mapping the
  // whole frame, 0,0 to 639,399, must therefore give back the full viewport with no row or column
  // lost to the inclusive end.
  const DestRect d = map_to_viewport(v, 0, 0, 639, 399);
  EXPECT_EQ(d.x, 96);
  EXPECT_EQ(d.y, 0);
  EXPECT_EQ(d.width, 1728);
  EXPECT_EQ(d.height, 1080);
}

// Windowed, the frame's own size is its size times the window's scale:
// whole window pixels per frame pixel, never smoothed. Full screen and a
// window the player may stretch do not look at the scale.
TEST(Viewport, WindowScale) {
  // The viewport does not follow the window while stretching is off: at scale 2 it is 1280x800
  // whether the window is 2000x1500 or 800x600, and what does not fit is cut. With stretching,
  // factor comes from the window instead, as in 1000 / 640 = 625 / 400 = 1.5625. Scales outside 1
  // to 8 are brought to the nearer end.
  const struct {
    const char* name;
    int fw, fh, ww, wh, full_screen, resize_mode, scale;
    int x1, y1, width, height, bars;
    float factor;  // scale_x and scale_y
    bool smooth;
  } cases[] = {
      {"scale 2, window fits", 640, 400, 1280, 800, 0, 0, 2, 0, 0, 1280, 800, bars_none, 2, false},
      {"scale 3, 320x200 frame", 320, 200, 960, 600, 0, 0, 3, 0, 0, 960, 600, bars_none, 3, false},
      {"scale 8", 640, 400, 5120, 3200, 0, 0, 8, 0, 0, 5120, 3200, bars_none, 8, false},
      {"scale 2, window dragged larger: top-left", 640, 400, 2000, 1500, 0, 0, 2, 0, 0, 1280, 800, bars_none, 2,
       false},
      {"scale 2, window dragged smaller: cut", 640, 400, 800, 600, 0, 0, 2, 0, 0, 1280, 800, bars_none, 2, false},
      {"scale 2, smoothed stretching, window fits: not smoothed", 640, 400, 1280, 800, 0, 2, 2, 0, 0, 1280, 800,
       bars_none, 2, false},
      {"scale 2, stretching to another size", 640, 400, 1000, 625, 0, 1, 2, 0, 0, 1000, 625, bars_none, 1.5625f,
       false},
      {"scale 3, full screen aspect kept: as at scale 1", 640, 400, 1920, 1080, 2, 0, 3, 96, 0, 1728, 1080,
       bars_left_right, 2.7f, false},
      {"scale 2, full screen 1280x800: one to one", 640, 400, 1280, 800, 1, 0, 2, 0, 0, 1280, 800, bars_none, 2,
       false},
      {"scale 0 counts as 1", 640, 400, 640, 400, 0, 0, 0, 0, 0, 640, 400, bars_none, 1, false},
      {"scale 9 counts as 8", 640, 400, 5120, 3200, 0, 0, 9, 0, 0, 5120, 3200, bars_none, 8, false},
  };
  for (const auto& c : cases) {
    const Viewport v = compute_viewport(c.fw, c.fh, c.ww, c.wh, c.full_screen, c.resize_mode, false, c.scale);
    EXPECT_EQ(v.x1, c.x1) << c.name;
    EXPECT_EQ(v.y1, c.y1) << c.name;
    EXPECT_EQ(v.width, c.width) << c.name;
    EXPECT_EQ(v.height, c.height) << c.name;
    EXPECT_EQ(v.x2, c.x1 + c.width - 1) << c.name;
    EXPECT_EQ(v.y2, c.y1 + c.height - 1) << c.name;
    EXPECT_EQ(v.bars, c.bars) << c.name;
    EXPECT_FLOAT_EQ(v.scale_x, c.factor) << c.name;
    EXPECT_FLOAT_EQ(v.scale_y, c.factor) << c.name;
    EXPECT_EQ(v.smooth, c.smooth) << c.name;
  }
  // Each frame pixel maps to a square of whole window pixels.
  const Viewport v = compute_viewport(640, 400, 1280, 800, 0, 0, false, 2);
  // The frame cell spans columns 8 to 15 and rows 16 to 31, both ends included, so it is 8 by 16
  // pixels. Doubled, it starts at 16,32 and measures 16x32, with no gap or overlap towards the
  // next cell.
  const DestRect cell = map_to_viewport(v, 8, 16, 15, 31);
  EXPECT_EQ(cell.x, 16);
  EXPECT_EQ(cell.y, 32);
  EXPECT_EQ(cell.width, 16);
  EXPECT_EQ(cell.height, 32);
}

// Only where each frame pixel is one window pixel, unsmoothed, may a part
// of the window be copied from the frame instead of drawn.
TEST(Viewport, PixelForPixelOnlyWithoutScalingOrSmoothing) {
  // The full-screen case has smooth_setting on and is still exact: where the screen has the
  // frame's own size nothing is scaled, so the setting has nothing to smooth. A window larger than
  // the frame also stays exact as long as it does not stretch.
  const struct {
    const char* name;
    int fw, fh, ww, wh, full_screen, resize_mode, scale;
    bool smooth_setting;
    bool exact;
    int x, y;
  } cases[] = {
      {"the window at the frame's size", 640, 400, 640, 400, 0, 0, 1, false, true, 0, 0},
      {"a larger window that does not stretch", 640, 400, 800, 600, 0, 0, 1, false, true, 0, 0},
      {"full screen of the frame's own size", 640, 400, 640, 400, 2, 0, 1, true, true, 0, 0},
      {"a 320x200 frame in its own window", 320, 200, 320, 200, 0, 0, 1, false, true, 0, 0},
      {"scale 2", 640, 400, 1280, 800, 0, 0, 2, false, false, 0, 0},
      {"full screen letterbox", 640, 400, 1920, 1080, 2, 0, 1, false, false, 0, 0},
      {"stretched to another size", 640, 400, 800, 600, 0, 1, 1, false, false, 0, 0},
      {"stretched and smoothed", 640, 400, 800, 600, 0, 2, 1, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    const Viewport v =
        compute_viewport(c.fw, c.fh, c.ww, c.wh, c.full_screen, c.resize_mode, c.smooth_setting, c.scale);
    const PixelForPixel p = pixel_for_pixel(v, c.fw, c.fh);
    EXPECT_EQ(p.exact, c.exact) << c.name;
    // The offset has a meaning only for an exact mapping, so the zeros that the other cases carry
    // in x and y are not compared.
    if (!c.exact) continue;
    EXPECT_EQ(p.x, c.x) << c.name;
    EXPECT_EQ(p.y, c.y) << c.name;
  }
  // A viewport whose scale rounds to the frame's size is one to one too,
  // at its own offset; smoothing rules it out.
  Viewport near_one;
  // At 0.9999 the 640 columns come to 639.936 and the 400 rows to 399.96, which both round to the
  // frame's own size. Comparing the scale with 1.0f directly would reject such a viewport. The
  // offset 5,7 shows that p.x and p.y are taken from the viewport and are not assumed to be zero.
  near_one.x1 = 5;
  near_one.y1 = 7;
  near_one.scale_x = near_one.scale_y = 0.9999f;
  PixelForPixel p = pixel_for_pixel(near_one, 640, 400);
  EXPECT_TRUE(p.exact);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 7);
  near_one.smooth = true;
  EXPECT_FALSE(pixel_for_pixel(near_one, 640, 400).exact);
}

// Two limits apply and the smaller one wins: two thirds of the screen's height divided by the
// frame's height, and the full screen width divided by the frame's width. For 640x400 on 3840x2160
// the first gives 1440 / 400 = 3.6, so 3, and the second 6. On a 1080x1920 portrait screen the
// height would allow 3 but the width just 1. The result is then held between 1 and 8.
TEST(WindowScale, AutomaticIsTheLargestWholeScaleInTwoThirdsOfTheScreensHeight) {
  const struct {
    int fw, fh, sw, sh, scale;
  } cases[] = {
      {640, 400, 3840, 2160, 3},    // 1440 rows of room: 1200 fits, 1600 does not
      {640, 400, 2560, 1600, 2},    // 1066
      {640, 400, 2560, 1440, 2},    // 960
      {640, 400, 1920, 1200, 2},    // 800 exactly
      {640, 400, 1920, 1080, 1},    // 720
      {640, 400, 1280, 1024, 1},    // 682
      {640, 400, 7680, 4320, 7},    // 2880
      {640, 400, 15360, 8640, 8},   // never more than 8
      {640, 400, 640, 480, 1},      // not even 1 fits: still 1
      {640, 400, 1080, 1920, 1},    // portrait: 1280 rows of room, but only 1080 columns
      {640, 400, 2160, 3840, 3},    // portrait 4K: the width allows 3
      {320, 200, 1920, 1080, 3},    // a smaller frame
      {640, 400, 0, 0, 1},          // a screen size the toolkit could not tell
      {0, 0, 1920, 1080, 1},
  };
  // The last two cases have a zero screen or a zero frame. They must come out as 1 without a
  // division by zero, since the caller needs a usable scale even when a size is unknown.
  for (const auto& c : cases)
    EXPECT_EQ(automatic_window_scale(c.fw, c.fh, c.sw, c.sh), c.scale)
        << c.fw << "x" << c.fh << " on " << c.sw << "x" << c.sh;
}

// Builds the input for a 640x400 frame that was also 640x400 at the previous fit, with an aspect
// of 1.6. ww and wh are the window now, pw and ph the window before; comparing the two pairs shows
// which side was dragged. The scale is left out, and the expected sizes are those of scale 1.
WindowFitInput fit_input(int ww, int wh, int pw, int ph, int resize_mode, int auto_fit) {
  return WindowFitInput{640, 400, ww, wh, pw, ph, 640, 400, 1.6f, resize_mode, auto_fit};
}

// When the window stretches, the side that moved further is kept and the other is worked out from
// the aspect. From 640x400 to 960x450 the width moved 320 and the height 50, so the width leads:
// 960 / 1.6 = 600. From 640x400 to 700x600 the height moved more, 200 against 60, so the width
// becomes 600 * 1.6 = 960.
TEST(WindowFit, Decisions) {
  const struct {
    const char* name;
    WindowFitInput in;
    bool reshape;
    int width, height;
  } cases[] = {
      {"dragged to 800x600, no resizing: back to the frame", fit_input(800, 600, 640, 400, 0, 1), true, 640, 400},
      {"window already fits", fit_input(640, 400, 640, 400, 0, 1), false, 0, 0},
      {"resizing allowed, frame kept: left alone", fit_input(800, 600, 640, 400, 0, 0), false, 0, 0},
      {"stretched, same aspect: left alone", fit_input(1280, 800, 640, 400, 1, 0), false, 0, 0},
      {"stretched, only the width moved", fit_input(800, 400, 640, 400, 1, 0), true, 800, 500},
      {"stretched, only the height moved", fit_input(640, 600, 640, 400, 1, 0), true, 960, 600},
      {"stretched, the width moved more", fit_input(960, 450, 640, 400, 1, 0), true, 960, 600},
      {"stretched, the height moved more", fit_input(700, 600, 640, 400, 1, 0), true, 960, 600},
  };
  for (const auto& c : cases) {
    const WindowFit fit = fit_window(c.in);
    EXPECT_EQ(fit.reshape, c.reshape) << c.name;
    // new_width and new_height are compared only when a reshape is wanted; the zeros in the other
    // cases are fillers and not an expected result.
    if (c.reshape) {
      EXPECT_EQ(fit.new_width, c.width) << c.name;
      EXPECT_EQ(fit.new_height, c.height) << c.name;
    }
  }
  // A new frame size refits even while the player may resize.
  WindowFitInput graphics{320, 200, 640, 400, 640, 400, 640, 400, 1.6f, 0, 0};
  // resize_mode and auto_fit are both 0 here, a combination that leaves a resized window alone in
  // the table above. The change of frame from 640x400 to 320x200 is thus the sole reason for the
  // reshape.
  const WindowFit fit = fit_window(graphics);
  EXPECT_TRUE(fit.reshape);
  EXPECT_EQ(fit.new_width, 320);
  EXPECT_EQ(fit.new_height, 200);
}

// Passes the current window size as the previous one too, so no side counts as dragged, and keeps
// 640x400 as the previous frame. Any other fw and fh therefore stand for a frame whose size has
// just changed.
WindowFitInput scaled_fit_input(int fw, int fh, int ww, int wh, int resize_mode, int auto_fit, int scale) {
  return WindowFitInput{fw, fh, ww, wh, ww, wh, 640, 400, 1.6f, resize_mode, auto_fit, scale};
}

// The window fit keeps the frame's size times the window's scale the way
// it keeps the frame's size at scale 1.
TEST(WindowFit, KeepsTheFrameTimesTheScale) {
  // The wanted size is the frame times the scale, so a window at the frame's plain 640x400 is
  // wrong at scale 2 and grows to 1280x800. The 320x200 case is reshaped although auto_fit is 0,
  // because its frame is new: 320 * 3 = 960 and 200 * 3 = 600. Scale 0 is treated as 1, which
  // shrinks a 1280x800 window to 640x400.
  const struct {
    const char* name;
    WindowFitInput in;
    bool reshape;
    int width, height;
  } cases[] = {
      {"scale 2, window fits", scaled_fit_input(640, 400, 1280, 800, 0, 1, 2), false, 0, 0},
      {"scale 2, window at the frame's own size", scaled_fit_input(640, 400, 640, 400, 0, 1, 2), true, 1280, 800},
      {"scale 2, dragged to 800x600", scaled_fit_input(640, 400, 800, 600, 0, 1, 2), true, 1280, 800},
      {"scale 2, dragged to 2000x1250", scaled_fit_input(640, 400, 2000, 1250, 0, 1, 2), true, 1280, 800},
      {"scale 8", scaled_fit_input(640, 400, 640, 400, 0, 1, 8), true, 5120, 3200},
      {"scale 3, a new 320x200 frame, resizing allowed", scaled_fit_input(320, 200, 1920, 1200, 0, 0, 3), true, 960,
       600},
      {"scale 2, resizing allowed, frame kept: left alone", scaled_fit_input(640, 400, 900, 700, 0, 0, 2), false, 0,
       0},
      {"scale 2, stretched, same aspect: left alone", scaled_fit_input(640, 400, 1600, 1000, 1, 0, 2), false, 0, 0},
      {"scale 0 counts as 1", scaled_fit_input(640, 400, 1280, 800, 0, 1, 0), true, 640, 400},
  };
  for (const auto& c : cases) {
    const WindowFit fit = fit_window(c.in);
    EXPECT_EQ(fit.reshape, c.reshape) << c.name;
    if (c.reshape) {
      EXPECT_EQ(fit.new_width, c.width) << c.name;
      EXPECT_EQ(fit.new_height, c.height) << c.name;
    }
  }
}

// Each side grows to the next power of two, and a side that is one already stays as it is. Filling
// the added space with the nearest edge pixel means that a filter reading one texel past the
// picture finds the edge colour again and not an unrelated one.
TEST(TexturePadding, PowerOfTwoSidesRepeatTheLastColumnAndRow) {
  const std::vector<uint32_t> pixels = {1, 2, 3, 4, 5, 6};  // 3 x 2
  int32_t pw = 0, ph = 0;
  // The width goes from 3 to 4, so each row repeats its last pixel: 1 2 3 3, then 4 5 6 6. The
  // height of 2 needs no extra row. pw and ph receive the padded size, which the caller needs
  // because the row length of the result differs from that of the input.
  const std::vector<uint32_t> padded = pad_to_power_of_two(pixels.data(), 3, 2, pw, ph);
  EXPECT_EQ(pw, 4);
  EXPECT_EQ(ph, 2);
  EXPECT_EQ(padded, (std::vector<uint32_t>{1, 2, 3, 3, 4, 5, 6, 6}));
  // The same array is read as one column of three rows, so just its first three pixels are used.
  // Here the height is what grows, and the added fourth row repeats the third.
  const std::vector<uint32_t> tall = pad_to_power_of_two(pixels.data(), 1, 3, pw, ph);
  EXPECT_EQ(pw, 1);
  EXPECT_EQ(ph, 4);
  EXPECT_EQ(tall, (std::vector<uint32_t>{1, 2, 3, 3}));
  EXPECT_EQ(next_power_of_two(640), 1024);
  EXPECT_EQ(next_power_of_two(512), 512);
}

// The cases fix an order of precedence. A pause holds the picture back unless a redraw was
// requested. After that, a requested redraw, an ended pause, a changed window or viewport, a whole
// upload or the lack of a front copy each lead to a swap. An unknown back buffer matters only once
// all of those are ruled out, and costs a whole copy; otherwise rows are enough.
TEST(PresentDecision, OnlyASettledWindowWithAKeptBackBufferShowsJustTheChangedRows) {
  // The pass that is allowed rows; each case changes one thing from it.
  const PresentInput settled{false, true, true, true, false, false, false, false};
  const struct {
    const char* name;
    std::function<void(PresentInput&)> change;
    Present present;
  } cases[] = {
      {"settled, rows into the texture, back buffer kept", [](PresentInput&) {}, Present::rows},
      {"back buffer unknown after a swap", [](PresentInput& in) { in.back_buffer_kept = false; }, Present::whole_copy},
      {"no copy to the front", [](PresentInput& in) { in.can_copy = false; }, Present::swap},
      {"texture uploaded whole", [](PresentInput& in) { in.rows_updated = false; }, Present::swap},
      {"reshape or exposure", [](PresentInput& in) { in.redraw_requested = true; }, Present::swap},
      {"pause just ended", [](PresentInput& in) { in.pause_ended = true; }, Present::swap},
      {"window fit or full screen applied", [](PresentInput& in) { in.window_changed = true; }, Present::swap},
      {"viewport or window size not as presented", [](PresentInput& in) { in.viewport_changed = true; },
       Present::swap},
      {"paused", [](PresentInput& in) { in.paused = true; }, Present::kept_back},
      {"paused, but the window lost its picture",
       [](PresentInput& in) {
         // A pause alone would hold the picture back. With a redraw requested the window has
         // nothing valid to hold, so the redraw outranks the pause.
         in.paused = true;
         in.redraw_requested = true;
       },
       Present::swap},
      {"paused, even with nothing else in the way of rows",
       [](PresentInput& in) {
         in.paused = true;
         in.can_copy = false;
       },
       Present::kept_back},
      {"back buffer unknown and the window changed",
       [](PresentInput& in) {
         // Both a whole copy and a swap would be possible reasons here; the changed window has to
         // win, since a copy relies on the window being the one last presented.
         in.back_buffer_kept = false;
         in.window_changed = true;
       },
       Present::swap},
      {"back buffer unknown and no copy",
       [](PresentInput& in) {
         in.back_buffer_kept = false;
         in.can_copy = false;
       },
       Present::swap},
  };
  for (const auto& c : cases) {
    // Each case works on a fresh copy of the settled input, so its changes cannot leak into the
    // next one and the order of the table does not matter.
    PresentInput in = settled;
    c.change(in);
    EXPECT_EQ(static_cast<int>(choose_present(in)), static_cast<int>(c.present)) << c.name;
  }
}

// The rectangle is the scaled band widened on each side by one scaled frame row plus one window
// row, rounded outwards and cut to the picture. At scale 1, rows 32-48 become 30-50. At scale 2.7,
// rows 16-32 run from 43.2 - 3.7 = 39.5 to 86.4 + 3.7 = 90.1, which rounds to 39-91, or 52 rows.
// An empty band gives an empty rectangle and gets no margin.
TEST(ChangedRowsRect, ExamplesInWindowAndLetterbox) {
  const struct {
    const char* name;
    int ww, wh, full_screen, resize_mode;
    int top, bottom;
    int x, y, width, height;
  } cases[] = {
      {"one to one, one text row", 640, 400, 0, 0, 32, 48, 0, 30, 640, 20},
      {"one to one, first row cut at the top", 640, 400, 0, 0, 0, 16, 0, 0, 640, 18},
      {"one to one, last row cut at the bottom", 640, 400, 0, 0, 384, 400, 0, 382, 640, 18},
      {"letterboxed above and below, scale 2", 1280, 1024, 2, 0, 16, 32, 0, 141, 1280, 38},
      {"letterboxed left and right, scale 2.7", 1920, 1080, 2, 0, 16, 32, 96, 39, 1728, 52},
      {"stretched down to half", 320, 200, 0, 1, 32, 48, 0, 14, 320, 12},
      {"no rows", 640, 400, 0, 0, 32, 32, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const Viewport v = compute_viewport(640, 400, c.ww, c.wh, c.full_screen, c.resize_mode, false);
    // top and bottom form a half-open range of frame rows, while the result is in window pixels
    // with the viewport's offset included: on 1280x1024 the band 16-32 begins at 112 + 32 - 3 =
    // 141.
    const WindowRect r = changed_rows_rect(v, 640, 400, c.top, c.bottom, c.ww, c.wh);
    EXPECT_EQ(r.x, c.x) << c.name;
    EXPECT_EQ(r.y, c.y) << c.name;
    EXPECT_EQ(r.width, c.width) << c.name;
    EXPECT_EQ(r.height, c.height) << c.name;
  }
}

// Every window row whose colour can come from a changed frame row, with
// the quad's texture mapping as the window draws it (nearest texel, or
// the two texels smoothing blends), lies inside the rectangle, and the
// rectangle stays inside the quad and the window.
TEST(ChangedRowsRect, CoversEveryWindowRowTheChangedRowsReach) {
  // The views mix exact, enlarged, reduced and letterboxed pictures, and two frame heights other
  // than 400. In the 800x600 view at scale 2 the picture is 1280x800 and runs past the window,
  // which is the one way a band can end up outside it.
  const struct {
    int fw, fh, ww, wh, full_screen, resize_mode;
    int scale = 1;
  } views[] = {
      {640, 400, 640, 400, 0, 0},     {640, 400, 1280, 1024, 2, 0},    {640, 400, 1920, 1080, 2, 0},
      {640, 400, 1920, 1080, 1, 0},   {640, 400, 800, 600, 0, 1},      {640, 400, 333, 211, 0, 2},
      {320, 200, 1280, 1024, 2, 0},   {640, 400, 800, 600, 0, 0},      {640, 350, 1366, 768, 2, 0},
      {640, 400, 1280, 800, 0, 0, 2}, {640, 400, 1920, 1200, 0, 0, 3}, {640, 400, 800, 600, 0, 0, 2},
  };
  // The bands are given for a frame of 400 rows and converted for each view. They include both
  // edges of the frame and bands of a single row, where a rounding error of one row would lose the
  // whole band.
  const int bands[][2] = {{0, 16}, {16, 32}, {32, 48}, {100, 101}, {183, 217}, {0, 1}, {199, 200}, {384, 400}};
  for (const auto& s : views) {
    const Viewport v = compute_viewport(s.fw, s.fh, s.ww, s.wh, s.full_screen, s.resize_mode, false, s.scale);
    // The quad is where the complete frame lands. It can be larger than the window, so the checks
    // below cut it to the window before comparing.
    const DestRect q = map_to_viewport(v, 0, 0, s.fw - 1, s.fh - 1);
    int bands_shown = 0;
    for (const auto& band : bands) {
      // The conversion can round a thin band away: rows 0-1 in a 200-row frame give 0 and 0.
      // Keeping bottom at least one above top makes sure that there is a changed row to look for.
      const int top = band[0] * s.fh / 400, bottom = std::max(top + 1, band[1] * s.fh / 400);
      const WindowRect r = changed_rows_rect(v, s.fw, s.fh, top, bottom, s.ww, s.wh);
      const std::string name = std::to_string(s.ww) + "x" + std::to_string(s.wh) + " mode " +
                               std::to_string(s.full_screen) + "/" + std::to_string(s.resize_mode) + " scale " +
                               std::to_string(s.scale) + " rows " +
                               std::to_string(top) + "-" + std::to_string(bottom);
      int reached = 0;
      for (int py = std::max(0, q.y); py < std::min(s.wh, q.y + q.height); ++py) {
        // Finds the frame row that the centre of a window row samples. The texture coordinates are
        // inset by 0.01 of a row at both ends, hence the start at 0.01 and the span of s.fh -
        // 0.02. In a one-to-one 640x400 window, window row 31 gives t = 31.508.
        const double t = 0.01 + (py + 0.5 - q.y) / q.height * (s.fh - 0.02);
        const int nearest = static_cast<int>(std::floor(t));
        const int below = static_cast<int>(std::floor(t - 0.5));
        // A blended pixel mixes the rows below and below + 1, so it counts when either lies in the
        // band. For t = 31.508 the nearest row is 31, but the blend takes 31 and 32, so window row
        // 31 depends on a band that starts at 32. Both ways of sampling are tried for each view,
        // whether it smooths or not, which makes the rectangle's margin necessary.
        const bool from_band = (nearest >= top && nearest < bottom) || (below + 1 >= top && below <= bottom - 1);
        if (!from_band) continue;
        ++reached;
        EXPECT_TRUE(py >= r.y && py < r.y + r.height) << name << ": window row " << py;
      }
      // Only a window smaller than the scaled frame cuts a band off.
      if (reached == 0) {
        // For 800x600 at scale 2, frame rows 384-400 fall on window rows 768-800, beyond the 600
        // there are. Such a band must yield a rectangle of no height, and it is accepted only when
        // the picture really extends below the window.
        EXPECT_LT(s.wh, q.y + q.height) << name << ": the band reaches no window row";
        EXPECT_EQ(r.height, 0) << name << ": the band reaches no window row";
        continue;
      }
      ++bands_shown;
      // The margin must not spill into the letterbox bars or out of the window. Across, the
      // rectangle has to span the full visible width of the picture, because the changed columns
      // are not known, just the rows.
      EXPECT_GE(r.y, std::max(0, q.y)) << name;
      EXPECT_LE(r.y + r.height, std::min(s.wh, q.y + q.height)) << name;
      EXPECT_EQ(r.x, std::max(0, q.x)) << name;
      EXPECT_EQ(r.x + r.width, std::min(s.ww, q.x + q.width)) << name;
    }
    // Guards against a view that passes because its bands were all skipped: at least six of the
    // eight have to be visible.
    EXPECT_GE(bands_shown, 6) << s.ww << "x" << s.wh;
  }
}

// A window that records what the renderer asked of it.
class RecordingBackend : public WindowBackend {
 public:
  void reshape_window(int32_t w, int32_t h) override { calls.push_back("reshape " + std::to_string(w) + "x" + std::to_string(h)); }
  void enter_full_screen() override { calls.push_back("full screen"); }
  void post_redisplay() override { calls.push_back("redisplay"); }
  // Reports success each time, so a failing whole upload is not played through here. The recorded
  // order number tells which frame reached the texture.
  bool upload_frame(const DisplayFrame& f) override {
    calls.push_back("upload " + std::to_string(f.order));
    return true;
  }
  // The call is recorded before its result is returned, so a refused update still shows in the
  // log. A test can then see the attempt and the whole upload that replaces it, as in "rows 8
  // 0-16" followed by "upload 8".
  bool update_frame_rows(const DisplayFrame& f, int32_t top, int32_t bottom) override {
    calls.push_back("rows " + std::to_string(f.order) + " " + std::to_string(top) + "-" + std::to_string(bottom));
    return rows_work;
  }
  // Records the viewport alone; the frame and window sizes passed along are left out of the
  // expected strings.
  void draw_frame(const Viewport& v, int32_t, int32_t, int32_t, int32_t) override {
    calls.push_back("draw " + std::to_string(v.x1) + "," + std::to_string(v.y1) + " " + std::to_string(v.width) + "x" +
                    std::to_string(v.height));
  }
  void swap_buffers() override { calls.push_back("swap"); }
  // A question and not an action, so it is answered without a record: the renderer may ask it any
  // number of times without changing the expected calls.
  bool can_copy_to_front() override { return copy_works; }
  void draw_frame_part(const Viewport&, int32_t, int32_t, int32_t, int32_t, const WindowRect& part) override {
    calls.push_back("draw part " + rect_text(part));
  }
  void copy_to_front(const WindowRect& part, int32_t, int32_t) override { calls.push_back("copy " + rect_text(part)); }
  static std::string rect_text(const WindowRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  }
  // Hands over the log and leaves it empty in one step, so that the next take() returns just what
  // happened since.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
  // These two switches stand for what the graphics driver can do. With copy_works left false,
  // presenting means a whole draw and a swap; tests of row presentation turn it on first.
  bool rows_work = true;
  bool copy_works = false;
};

// Plays the producer on the test's own thread. A frame appears when produce() is called, and what
// changed in it is stated through deltas; the pixels are all zero, so the renderer has to rely on
// the deltas and cannot be checked by picture content.
class ScriptedFrames : public FrameSource {
 public:
  // Order 0 means that nothing has been produced yet. Afterwards the current frame is returned on
  // each call, and is_new is true just the first time its order is seen. The frame points into
  // this object's own vectors, so it holds good until they are next changed.
  bool pick(DisplayFrame& frame, bool& is_new) override {
    if (order == 0) return false;
    frame = DisplayFrame{pixels.data(), width, height, order, deltas.data(), static_cast<int32_t>(deltas.size())};
    is_new = order != shown;
    shown = order;
    return true;
  }
  // Counts announcements, which can run ahead of order: a test raises published_order by hand to
  // play a production pass that yielded no new picture.
  int64_t published() override { return published_order; }
  void produce(int32_t w = 640, int32_t h = 400) {
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * h, 0);
    // The frame takes the next announced number, so a count raised by hand leaves a gap in the
    // orders. The numbers still rise, which is what the comparison in pick() and the lookup in
    // deltas depend on.
    order = ++published_order;
  }
  std::vector<uint32_t> pixels;
  // An entry {n, top, bottom} says that the frame differs from frame n in rows top up to but not
  // including bottom. Set it before pass(); it stays in force for later frames until it is
  // replaced.
  std::vector<FrameDelta> deltas;  // of the frame produced next
  int32_t width = 0, height = 0;
  int64_t order = 0, shown = 0, published_order = 0;
};

// Runs single render passes against the recording window and the scripted frames, all on one
// thread, and compares the exact list of calls. The renderer, the full-screen state and the shared
// flags are globals, so they are put back around each test to keep one from affecting another.
class RenderPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The renderer is reset before the window's size is reported; the other way round, the reset
    // could wipe out the reported size. A full_screen_request of -1 means that no request is
    // waiting, whereas 0 would be a request for windowed mode.
    renderer_reset();
    full_screen_state.full_screen = 0;
    full_screen_state.full_screen_request = -1;
    full_screen_state.full_screen_smooth = 0;
    shared_flags.suspended = 0;
    shared_flags.pending_error = 0;
    window_reshaped(640, 400);  // the window is mapped
    window.take();
  }
  void TearDown() override {
    shared_flags.suspended = 0;
    shared_flags.pending_error = 0;
    full_screen_state.full_screen = 0;
    full_screen_state.full_screen_request = -1;
  }
  // One pass, and just the calls that this pass made. An empty list therefore means that the pass
  // cost no upload, drawing or presentation.
  std::vector<std::string> pass() {
    render_pass(window, frames);
    return window.take();
  }
  RecordingBackend window;
  ScriptedFrames frames;
};

using Calls = std::vector<std::string>;

TEST_F(RenderPassTest, OnlyANewFrameOrARedrawCostsAnUploadOrASwap) {
  EXPECT_EQ(pass(), Calls{}) << "no frame yet";
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"upload 1", "draw 0,0 640x400", "swap"}));
  EXPECT_EQ(pass(), Calls{});
  // Frame production announces a pass that found nothing to change: still
  // nothing to draw.
  ++frames.published_order;
  EXPECT_EQ(pass(), Calls{});
  // A reshape or an exposure redraws the texture already there, once.
  window_reshaped(640, 400);
  EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"}));
  EXPECT_EQ(pass(), Calls{});
  window_exposed();
  EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"}));
  EXPECT_EQ(pass(), Calls{});
  // The order is 3 although it is the second frame, because the count was raised by hand above.
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"upload 3", "draw 0,0 640x400", "swap"}));
  // Two uploads for frames 1 and 3, but four swaps: the reshape and the exposure each presented
  // the texture again without uploading it.
  EXPECT_EQ(renderer.uploads.load(), 2u);
  EXPECT_EQ(renderer.swaps.load(), 4u);
}

// The renderer remembers which frame its texture holds and looks for that order in the new frame's
// deltas. If it is there, just those rows go up; if not, the rows that differ are unknown and the
// whole frame goes up. The cases build on each other, so each depends on the texture holding the
// frame of the case before.
TEST_F(RenderPassTest, OnlyTheChangedRowsGoIntoTheKeptTexture) {
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"upload 1", "draw 0,0 640x400", "swap"})) << "the first frame goes up whole";
  const struct {
    const char* name;
    std::vector<FrameDelta> deltas;
    bool rows_work;
    std::vector<std::string> uploads;
  } cases[] = {
      {"one cell row since the texture's frame", {{1, 32, 48}}, true, {"rows 2 32-48"}},
      {"the same picture again", {{2, 0, 0}, {1, 32, 48}}, true, {"rows 3 0-0"}},
      {"the texture's frame further back in the list", {{7, 0, 16}, {3, 16, 64}}, true, {"rows 4 16-64"}},
      {"the texture's frame not in the list", {{2, 0, 16}}, true, {"upload 5"}},
      {"a range beyond the frame is cut to it", {{5, 384, 800}}, true, {"rows 6 384-400"}},
      {"no deltas at all", {}, true, {"upload 7"}},
      {"a texture that cannot be updated", {{7, 0, 16}}, false, {"rows 8 0-16", "upload 8"}},
      {"after that whole upload rows work again", {{8, 16, 32}}, true, {"rows 9 16-32"}},
  };
  uint64_t row_uploads = 0;
  for (const auto& c : cases) {
    frames.deltas = c.deltas;
    window.rows_work = c.rows_work;
    frames.produce();
    // An update of no rows is still drawn and swapped here, since without a front copy the
    // renderer has no cheaper way to present.
    Calls want = c.uploads;
    want.push_back("draw 0,0 640x400");
    want.push_back("swap");
    EXPECT_EQ(pass(), want) << c.name;
    // rfind with position 0 tests whether the string begins with "rows". The refused update begins
    // that way too, so rows_work is checked as well to keep it out of the count.
    if (c.rows_work && c.uploads[0].rfind("rows", 0) == 0) ++row_uploads;
  }
  // uploads counts frames that reached the texture in either way: the first one and the eight
  // cases make 9, with the refused update and its replacement counted once. row_uploads and
  // uploaded_rows cover the successful row updates alone.
  EXPECT_EQ(renderer.uploads.load(), 9u);
  EXPECT_EQ(renderer.row_uploads.load(), row_uploads);
  EXPECT_EQ(renderer.uploaded_rows.load(), 16u + 0u + 48u + 16u + 16u);

  // A frame of another size always goes up whole.
  frames.deltas = {{9, 0, 16}};
  // The delta does name the frame in the texture, but its rows belong to a 640x400 picture. The
  // window is fitted to the new size before the upload, so the draw already uses the 320x200
  // viewport.
  frames.produce(320, 200);
  EXPECT_EQ(pass(), (Calls{"reshape 320x200", "redisplay", "upload 10", "draw 0,0 320x200", "swap"}));
}

TEST_F(RenderPassTest, APausedProgramKeepsTheWindowAsItWasUntilResumed) {
  frames.produce();
  pass();
  shared_flags.suspended = 1;
  frames.produce();
  // The new frame goes into the texture and the back buffer, but without a swap the screen still
  // shows frame 1.
  EXPECT_EQ(pass(), (Calls{"upload 2", "draw 0,0 640x400"}));
  EXPECT_EQ(pass(), Calls{});
  // No upload follows, because the texture already holds the frame that came during the pause. The
  // end of the pause is itself a reason to draw and swap, even though no frame is new.
  shared_flags.suspended = 0;
  // The frame uploaded during the pause is shown once it ends.
  EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"}));
  EXPECT_EQ(pass(), Calls{});
  // A window that lost its picture during a pause gets it back at once;
  // the pause goes on holding the picture after that.
  shared_flags.suspended = 1;
  // A redraw swaps despite the pause. The flag is used up by that pass, so the next frame is drawn
  // and held back as before.
  window_exposed();
  EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"}));
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"upload 3", "draw 0,0 640x400"}));
  shared_flags.suspended = 0;
  EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"}));
}

TEST_F(RenderPassTest, ADraggedWindowIsSizedBackToTheFrame) {
  frames.produce();
  pass();
  // The pass asks for 640x400 and draws at that size at once, without waiting for the window
  // system to confirm it.
  window_reshaped(800, 600);
  EXPECT_EQ(pass(), (Calls{"reshape 640x400", "redisplay", "draw 0,0 640x400", "swap"}));
  // The mark stays set after the pass, since the new size has been asked for but not reported.
  // window_reshaped() below is that report, and brings one more draw.
  EXPECT_EQ(renderer.reshape_pending, 1);
  window_reshaped(640, 400);
  EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"}));
  // A smaller frame (a 320x200 screen) resizes the window to it.
  frames.produce(320, 200);
  EXPECT_EQ(pass(), (Calls{"reshape 320x200", "redisplay", "upload 2", "draw 0,0 320x200", "swap"}));
}

TEST_F(RenderPassTest, FullScreenRequestsAreAppliedOnceTheWindowHasSettled) {
  frames.produce();
  pass();
  full_screen_state.full_screen_request = 2;
  // While a resize is outstanding, a full-screen request has to wait, or a late size report could
  // be mistaken for the full-screen size. The request stays at 2 and is taken up by the first pass
  // after the report.
  renderer.reshape_pending = 1;  // a resize of our own is still on its way
  EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"}));
  EXPECT_EQ(full_screen_state.full_screen_request.load(), 2);
  window_reshaped(640, 400);
  // The picture is still drawn at 640x400: the viewport follows the last reported size, and the
  // full-screen size arrives with the next window_reshaped().
  EXPECT_EQ(pass(), (Calls{"full screen", "draw 0,0 640x400", "swap"}));
  EXPECT_EQ(full_screen_state.full_screen.load(), 2);
  EXPECT_EQ(full_screen_state.full_screen_request.load(), -1);
  window_reshaped(1920, 1080);
  EXPECT_EQ(pass(), (Calls{"draw 96,0 1728x1080", "swap"}));
  // The queries give the size of the picture without the bars, 1728 and not the screen's 1920.
  EXPECT_EQ(rt_viewport_width(), 1728);
  EXPECT_EQ(rt_viewport_height(), 1080);
  // Mode 1 from mode 2: no new full-screen call, the frame is stretched.
  full_screen_state.full_screen_request = 1;
  EXPECT_EQ(pass(), (Calls{"draw 0,0 1920x1080", "swap"}));
  // Back to the window at the frame's size.
  full_screen_state.full_screen_request = 0;
  EXPECT_EQ(pass(), (Calls{"reshape 640x400", "redisplay", "draw 0,0 640x400", "swap"}));
  EXPECT_EQ(full_screen_state.full_screen.load(), 0);
}

// With copy to the front, a frame that changed only in known rows is
// shown by redrawing just those rows, once a whole copy has made the back
// buffer the picture on screen.
TEST_F(RenderPassTest, ChangedRowsAreShownWithoutAWholeDrawOnceTheBackBufferIsKept) {
  window.copy_works = true;
  frames.produce();
  // A swap leaves the contents of the back buffer unknown, so the next frame cannot be completed
  // by drawing its rows alone. That is why frame 2 below is drawn whole and copied even though
  // just 16 rows changed.
  EXPECT_EQ(pass(), (Calls{"upload 1", "draw 0,0 640x400", "swap"})) << "a whole upload is swapped";
  frames.deltas = {{1, 32, 48}};
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"rows 2 32-48", "draw 0,0 640x400", "copy 0,0 640x400"}));
  frames.deltas = {{2, 16, 32}};
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"rows 3 16-32", "draw part 0,14 640x20", "copy 0,14 640x20"}));
  frames.deltas = {{3, 0, 0}};
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"rows 4 0-0"})) << "the same picture again: nothing to show";
  EXPECT_EQ(pass(), Calls{});
  // The whole copy counts among the draws and swaps just as the real swap does, which makes two of
  // each. presented_rows counts window rows, margin included: 20 for the 16 changed frame rows.
  // The unchanged frame adds to none of these counters.
  EXPECT_EQ(renderer.draws.load(), 2u);
  EXPECT_EQ(renderer.swaps.load(), 2u);
  EXPECT_EQ(renderer.row_presents.load(), 1u);
  EXPECT_EQ(renderer.presented_rows.load(), 20u);
}

// Whatever puts the window, its viewport or the whole picture in doubt
// is drawn whole and swapped; after a swap one whole copy comes before
// rows are shown on their own again.
TEST_F(RenderPassTest, AnythingInDoubtIsDrawnWholeAndSwapped) {
  window.copy_works = true;
  frames.produce();
  pass();
  bool texture_frame_unknown = false;
  // A frame that differs from the one before in rows [top, bottom); R in
  // the wanted calls stands for its number.
  auto row_pass = [&](int32_t top, int32_t bottom, std::vector<std::string> want) {
    // The order is read before produce() raises it, so the delta names the frame now in the
    // texture. -5 matches no frame, which forces a whole upload.
    frames.deltas = {{texture_frame_unknown ? -5 : frames.order, top, bottom}};
    frames.produce();
    // want is a copy, so the table keeps its R and can be written without knowing how many frames
    // came before. The number is filled in after produce(), when the new order is known.
    for (auto& call : want)
      if (auto at = call.find(" R"); at != std::string::npos) call.replace(at + 1, 1, std::to_string(frames.order));
    return std::make_pair(pass(), want);
  };
  {
    const auto [got, want] = row_pass(32, 48, {"rows R 32-48", "draw 0,0 640x400", "copy 0,0 640x400"});
    EXPECT_EQ(got, want);
  }
  // before sets up one disturbance and after takes it away again. Each case begins and ends with a
  // kept back buffer, so a new case has to restore whatever it changes, or the ones after it fail.
  const struct {
    const char* name;
    std::function<void()> before;
    std::vector<std::string> want;  // for a frame changed in rows 32-48
    std::function<void()> after;
  } cases[] = {
      {"no copy to the front", [&] { window.copy_works = false; }, {"rows R 32-48", "draw 0,0 640x400", "swap"},
       [&] { window.copy_works = true; }},
      {"reshape", [&] { window_reshaped(640, 400); }, {"rows R 32-48", "draw 0,0 640x400", "swap"}, [] {}},
      {"exposure", [] { window_exposed(); }, {"rows R 32-48", "draw 0,0 640x400", "swap"}, [] {}},
      {"exposure with nothing new to show", [] {}, {"rows R 32-48", "draw part 0,30 640x20", "copy 0,30 640x20"},
       [] { window_exposed(); }},
      {"the texture's frame not among the deltas", [&] { texture_frame_unknown = true; },
       {"upload R", "draw 0,0 640x400", "swap"}, [&] { texture_frame_unknown = false; }},
      {"a texture that cannot be updated", [&] { window.rows_work = false; },
       {"rows R 32-48", "upload R", "draw 0,0 640x400", "swap"}, [&] { window.rows_work = true; }},
      {"a window size asked for and not yet reported", [&] { renderer.window_change_asked = true; },
       {"rows R 32-48", "draw 0,0 640x400", "swap"}, [&] { window_reshaped(640, 400); }},
  };
  for (const auto& c : cases) {
    c.before();
    {
      const auto [got, want] = row_pass(32, 48, c.want);
      EXPECT_EQ(got, want) << c.name;
    }
    c.after();
    // Some of the after steps report a size or an exposure, which leaves a redraw waiting. It has
    // to be consumed by a pass of its own here, or the following frame would be swapped and not
    // copied.
    if (renderer.redraw_needed) {
      EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"})) << c.name;
    }
    {
      // Whether the case itself or the redraw ended in a swap, the back buffer is unknown now, and
      // one whole copy restores it.
      const auto [got, want] = row_pass(32, 48, {"rows R 32-48", "draw 0,0 640x400", "copy 0,0 640x400"});
      EXPECT_EQ(got, want) << "one whole copy after " << c.name;
    }
    {
      // Other rows than before are used, so the part drawn has to come from this frame's delta: 64
      // - 2 = 62, and 16 + 4 = 20 rows.
      const auto [got, want] = row_pass(64, 80, {"rows R 64-80", "draw part 0,62 640x20", "copy 0,62 640x20"});
      EXPECT_EQ(got, want) << "rows on their own again after " << c.name;
    }
  }

  // A pause: drawn whole and kept back, then swapped once it ends.
  shared_flags.suspended = 1;
  {
    // Although a copy would be possible, the pause draws into the back buffer and presents
    // nothing, so the swap below is still due.
    const auto [got, want] = row_pass(32, 48, {"rows R 32-48", "draw 0,0 640x400"});
    EXPECT_EQ(got, want);
  }
  shared_flags.suspended = 0;
  EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"}));
  {
    const auto [got, want] = row_pass(32, 48, {"rows R 32-48", "draw 0,0 640x400", "copy 0,0 640x400"});
    EXPECT_EQ(got, want);
  }
  {
    const auto [got, want] = row_pass(64, 80, {"rows R 64-80", "draw part 0,62 640x20", "copy 0,62 640x20"});
    EXPECT_EQ(got, want);
  }

  // A new viewport in a window of the same size: the player may resize,
  // and stretching is switched on.
  renderer.auto_fit = 0;
  window_reshaped(800, 500);
  EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"}));
  {
    // The whole copy covers the 800x500 window, including the area beside and below the 640x400
    // picture. The partial copy that follows is limited to the picture's width of 640.
    const auto [got, want] = row_pass(32, 48, {"rows R 32-48", "draw 0,0 640x400", "copy 0,0 800x500"});
    EXPECT_EQ(got, want);
  }
  {
    const auto [got, want] = row_pass(64, 80, {"rows R 64-80", "draw part 0,62 640x20", "copy 0,62 640x20"});
    EXPECT_EQ(got, want);
  }
  // The window keeps its size and is not refitted, as 800 / 500 is the frame's aspect of 1.6. The
  // viewport does grow from 640x400 to 800x500, and this alone is enough to require a swap.
  renderer.resize_mode = 1;
  {
    const auto [got, want] = row_pass(32, 48, {"rows R 32-48", "draw 0,0 800x500", "swap"});
    EXPECT_EQ(got, want);
  }
  {
    const auto [got, want] = row_pass(32, 48, {"rows R 32-48", "draw 0,0 800x500", "copy 0,0 800x500"});
    EXPECT_EQ(got, want);
  }
  {
    // Scaled by 1.25: rows 32-48 cover window rows 40-60.
    const auto [got, want] = row_pass(32, 48, {"rows R 32-48", "draw part 0,37 800x26", "copy 0,37 800x26"});
    // The margin at this scale is 1.25 + 1 = 2.25 window rows: 37.75 rounds down to 37 and 62.25
    // up to 63, which makes 26 rows.
    EXPECT_EQ(got, want);
  }
}

TEST_F(RenderPassTest, RowsAreShownInsideTheLetterboxAndTheWholeWindowAfterEachModeChange) {
  window.copy_works = true;
  frames.produce();
  pass();
  full_screen_state.full_screen_request = 2;
  EXPECT_EQ(pass(), (Calls{"full screen", "draw 0,0 640x400", "swap"}));
  frames.deltas = {{1, 32, 48}};
  frames.produce();
  // The texture still takes just the rows; the doubt concerns the window alone. Until the
  // full-screen size is reported, nothing shows that the back buffer matches the screen, so the
  // frame is swapped.
  EXPECT_EQ(pass(), (Calls{"rows 2 32-48", "draw 0,0 640x400", "swap"})) << "full-screen size not reported yet";
  window_reshaped(1280, 1024);
  EXPECT_EQ(pass(), (Calls{"draw 0,112 1280x800", "swap"}));
  frames.deltas = {{2, 16, 32}};
  frames.produce();
  // The copy takes in the bars as well, so the back buffer and the screen agree over the entire
  // window. Later partial copies leave the bars alone.
  EXPECT_EQ(pass(), (Calls{"rows 3 16-32", "draw 0,112 1280x800", "copy 0,0 1280x1024"}));
  frames.deltas = {{3, 16, 32}};
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"rows 4 16-32", "draw part 0,141 1280x38", "copy 0,141 1280x38"}));
  // Mode 1 from mode 2: the same window, another viewport.
  full_screen_state.full_screen_request = 1;
  frames.deltas = {{4, 16, 32}};
  frames.produce();
  // Mode 1 drops the bars and fills 1280x1024. No size report is needed, since the window is full
  // screen already, but the new viewport makes the kept back buffer useless.
  EXPECT_EQ(pass(), (Calls{"rows 5 16-32", "draw 0,0 1280x1024", "swap"}));
  full_screen_state.full_screen_request = 0;
  frames.deltas = {{5, 16, 32}};
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"reshape 640x400", "redisplay", "rows 6 16-32", "draw 0,0 640x400", "swap"}));
  frames.deltas = {{6, 16, 32}};
  frames.produce();
  // The window is asked again because it has not reported the size it was asked for. Row uploads
  // go on in the meantime, while presentation stays with swaps until the report arrives.
  EXPECT_EQ(pass(), (Calls{"reshape 640x400", "redisplay", "rows 7 16-32", "draw 0,0 640x400", "swap"}))
      << "window size not reported yet";
  window_reshaped(640, 400);
  EXPECT_EQ(pass(), (Calls{"draw 0,0 640x400", "swap"}));
  frames.deltas = {{7, 16, 32}};
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"rows 8 16-32", "draw 0,0 640x400", "copy 0,0 640x400"}));
  frames.deltas = {{8, 16, 32}};
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"rows 9 16-32", "draw part 0,14 640x20", "copy 0,14 640x20"}));
}

// At scale 2 the window opens, is fitted back and leaves full screen at
// twice the frame, and changed rows are shown as their doubled band.
TEST_F(RenderPassTest, AScaledWindowIsKeptAtTheFrameTimesTheScale) {
  window.copy_works = true;
  // The scale takes effect on the stored window size at once, so it can be set before a window
  // exists. Without the report of 1280x800 that follows, the renderer would still have a size
  // change waiting.
  set_window_scale(2);
  EXPECT_EQ(renderer.window_width, 1280) << "the size the window opens at";
  EXPECT_EQ(renderer.window_height, 800);
  window_reshaped(1280, 800);
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"upload 1", "draw 0,0 1280x800", "swap"}));
  EXPECT_EQ(rt_viewport_width(), 1280);
  EXPECT_EQ(rt_viewport_height(), 800);
  window_reshaped(800, 600);
  EXPECT_EQ(pass(), (Calls{"reshape 1280x800", "redisplay", "draw 0,0 1280x800", "swap"}));
  window_reshaped(1280, 800);
  EXPECT_EQ(pass(), (Calls{"draw 0,0 1280x800", "swap"}));
  frames.deltas = {{1, 32, 48}};
  frames.produce();
  EXPECT_EQ(pass(), (Calls{"rows 2 32-48", "draw 0,0 1280x800", "copy 0,0 1280x800"}));
  frames.deltas = {{2, 32, 48}};
  frames.produce();
  // Frame rows 32-48 are window rows 64-96, with a row of margin and a
  // texel row on each side.
  EXPECT_EQ(pass(), (Calls{"rows 3 32-48", "draw part 0,61 1280x38", "copy 0,61 1280x38"}));

  // Full screen does not look at the scale; back in the window, the
  // window is twice the frame again.
  full_screen_state.full_screen_request = 2;
  // The drawing is 1280x800 because the window's old size is still in force; the 1920x1080 report
  // then leads to the same 1728x1080 letterbox as at scale 1.
  EXPECT_EQ(pass(), (Calls{"full screen", "draw 0,0 1280x800", "swap"}));
  window_reshaped(1920, 1080);
  EXPECT_EQ(pass(), (Calls{"draw 96,0 1728x1080", "swap"}));
  full_screen_state.full_screen_request = 0;
  EXPECT_EQ(pass(), (Calls{"reshape 1280x800", "redisplay", "draw 0,0 1280x800", "swap"}));
  window_reshaped(1280, 800);
  EXPECT_EQ(pass(), (Calls{"draw 0,0 1280x800", "swap"}));

  // A smaller frame: the window follows at the same scale.
  frames.produce(320, 200);
  // The window becomes 640x400, twice the new frame, although a 640x400 frame at scale 1 would
  // give the same size. The new frame size sends the frame up whole.
  EXPECT_EQ(pass(), (Calls{"reshape 640x400", "redisplay", "upload 4", "draw 0,0 640x400", "swap"}));
}

// Values above the range are lowered to 200, but a value below 1 is refused: 0.5 sets
// pending_error to 5 and leaves the rate as it was. The check for no error comes before that call,
// since the flag would stay set.
TEST_F(RenderPassTest, DisplayRateIsClamped) {
  rt_display_rate(500);
  EXPECT_FLOAT_EQ(renderer.display_rate.load(), 200.0f);
  rt_display_rate(1);
  EXPECT_FLOAT_EQ(renderer.display_rate.load(), 1.0f);
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
  rt_display_rate(0.5);
  EXPECT_EQ(shared_flags.pending_error.load(), 5);
  EXPECT_FLOAT_EQ(renderer.display_rate.load(), 1.0f);
}

// The first argument of rt_resize chooses whether the player may resize: 1 turns auto_fit off and
// 2 turns it on. The second gives the resize mode, as 1 does here. Any reshape before that must
// not be kept as an event, or the program would see one it did not ask for.
TEST_F(RenderPassTest, ResizeStatementAndItsQueries) {
  // While the window is sized to the frame, a reshape is no event.
  window_reshaped(700, 500);
  EXPECT_EQ(rt_resize_event(), 0);
  rt_resize(1, 1);
  EXPECT_EQ(renderer.auto_fit.load(), 0);
  EXPECT_EQ(renderer.resize_mode.load(), 1);
  window_reshaped(800, 500);
  // Reading the event also clears it, so the order of these calls matters. The width and height
  // are not used up by it and can still be read afterwards.
  EXPECT_EQ(rt_resize_event(), -1);
  EXPECT_EQ(rt_resize_event(), 0) << "once per reshape";
  EXPECT_EQ(rt_resize_width(), 800);
  EXPECT_EQ(rt_resize_height(), 500);
  rt_resize(2, 0);
  EXPECT_EQ(renderer.auto_fit.load(), 1);
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
  // An unknown first argument raises error 5 and changes nothing, so auto_fit keeps the 1 set by
  // the call before.
  rt_resize(3, 0);
  EXPECT_EQ(shared_flags.pending_error.load(), 5);
  EXPECT_EQ(renderer.auto_fit.load(), 1);
}

}  // namespace
