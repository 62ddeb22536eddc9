// Frame production from text and graphics display pages.
#include <algorithm>
#include <map>

#include "frame_fixture.h"
#include "runtime/display/cursor_shape.h"

namespace {

// Changes a display page through the runtime calls or by writing its memory, runs a production
// pass by hand, and checks what lands in the frame slots. Pictures are compared with the font
// bitmaps and palette, or with full_redraw, which drops the comparison state and so gives the
// reference for a frame built from earlier ones. The page, slots, counters and request flags are
// shared globals, so the number and order of passes matter: full_redraw is itself a pass and can
// take a slot and a frame number. W and H are the default 80x25 page in 8x16 cells.
constexpr int W = 640, H = 400;

// The frame pixels that differ between two frames, as (x, y) bounds.
struct Bounds {
  // Starts inside out, so the first differing pixel sets all four edges through min and max. The
  // edges are inclusive; with no difference count stays 0 and x2 and y2 stay -1.
  int x1 = W, y1 = H, x2 = -1, y2 = -1, count = 0;
};
// Both frames must hold W * H pixels: the sizes are not compared, and a shorter frame would be
// read past its end.
Bounds differences(const Frame& a, const Frame& b) {
  Bounds d;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (a[y * W + x] != b[y * W + x]) {
        d.x1 = std::min(d.x1, x), d.y1 = std::min(d.y1, y);
        d.x2 = std::max(d.x2, x), d.y2 = std::max(d.y2, y);
        ++d.count;
      }
  return d;
}

// The slots are empty after SetUp, so this pass has nothing to compare with or skip against, and
// its frame takes number 1.
TEST_F(FrameTest, FirstFrameIsTheWholeDefaultPage) {
  const Frame f = produce();
  ASSERT_EQ(f.size(), size_t(W) * H);
  EXPECT_EQ(frame_slots.frame_width.load(), W);
  EXPECT_EQ(frame_slots.frame_height.load(), H);
  EXPECT_EQ(std::count(f.begin(), f.end(), colour(0)), W * H) << "blank cells are black";
  EXPECT_EQ(count_state(slot_ready), 1);
  EXPECT_EQ(frame_slots.published_frame.load(), 1);
  EXPECT_EQ(newest_frame()->order.load(), 1);
  EXPECT_EQ(frame_slots.frame_pass_done.load(), 1);
}

TEST_F(FrameTest, YellowAOnBlueMatchesFontAndPalette) {
  color(14, 1);
  locate(3, 5);
  print("A");
  const Frame f = produce();
  // locate counts from 1 and pixels from 0: row 3, column 5 puts the cell's corner at x = 4 * 8 =
  // 32, y = 2 * 16 = 32.
  const int x0 = 4 * 8, y0 = 2 * 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      // A glyph takes 16 rows of 8 bytes, one byte per pixel, hence 128 bytes per code.
      const bool on = font_8x16['A' * 128 + y * 8 + x] != 0;
      ASSERT_EQ(f[(y0 + y) * W + x0 + x], on ? colour(14) : colour(1)) << x << "," << y;
    }
  EXPECT_EQ(colour(14), 0xFFFFFF55u);
  EXPECT_EQ(colour(1), 0xFF0000AAu);
  EXPECT_EQ(f[(y0 + 16) * W + x0], colour(0)) << "the cell below stays black";
}

// Each built-in grid draws its glyph from the right bitmap rows, doubled
// across for the 16-pixel-wide fonts; all of these fill 640 pixels across.
struct GridCase {
  // The cell size is in frame pixels, while source_h and first_row count bitmap rows. For the
  // 14-row cells the two differ: glyphs lie 16 rows apart in the bitmap and drawing starts at row
  // 1. The frame height is rows * cell_h, so 43 * 14 gives 602.
  int columns, rows, cell_w, cell_h, frame_h;
  const uint8_t* bitmap;
  int source_h, first_row;
};

TEST_F(FrameTest, GlyphRulesOfEachBuiltInFont) {
  const GridCase cases[] = {
      {40, 25, 16, 16, 400, font_8x16.data(), 16, 0},  // font 17
      {80, 43, 8, 14, 602, font_8x16.data(), 16, 1},   // font 14
      {80, 50, 8, 8, 400, font_8x8.data(), 8, 0},      // font 8
      {40, 50, 16, 8, 400, font_8x8.data(), 8, 0},     // font 9
      {40, 43, 16, 14, 602, font_8x16.data(), 16, 1},  // font 15
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    // Starts each grid from the default page again, so nothing printed or resized by the previous
    // case carries over.
    screen_startup();
    rt_width_screen(c.columns, c.rows, 3);
    ASSERT_EQ(page0().width, c.columns);
    ASSERT_EQ(page0().height, c.rows);
    locate(2, 3);
    print("g");
    const Frame f = produce();
    ASSERT_EQ(frame_slots.frame_width.load(), 640);
    ASSERT_EQ(frame_slots.frame_height.load(), c.frame_h);
    // Row 2, column 3 is cell (2, 1) counted from 0. The scale is 1 for 8-pixel cells and 2 for
    // 16-pixel ones.
    const int x0 = 2 * c.cell_w, y0 = 1 * c.cell_h, scale = c.cell_w / 8;
    int lit = 0;
    for (int y = 0; y < c.cell_h; ++y)
      for (int x = 0; x < c.cell_w; ++x) {
        // x / scale maps two frame columns to one bitmap column in the wide fonts: x = 6 and x = 7
        // both read column 3. For font 14 the top row of 'g' (code 103) is bitmap row 103 * 16 + 1
        // = 1649, which starts at byte 13192.
        const bool on = c.bitmap[('g' * c.source_h + c.first_row + y) * 8 + x / scale] != 0;
        lit += on;
        ASSERT_EQ(f[(y0 + y) * 640 + x0 + x], on ? colour(7) : colour(0)) << x << "," << y;
      }
    // A blank bitmap glyph would match a blank cell in the loop above; this makes sure something
    // was really drawn.
    EXPECT_GT(lit, 0);
  }
}

TEST_F(FrameTest, UnchangedPageGivesASkippedFrame) {
  produce();
  const int64_t first = frame_slots.published_frame.load();
  // Cleared by hand, so the check below shows that the skipped pass set it again rather than
  // finding the value left by the first pass.
  frame_slots.frame_pass_done = 0;
  produce_frame();
  EXPECT_EQ(frame_slots.published_frame.load(), first + 1) << "a skipped frame still takes a number";
  EXPECT_EQ(count_state(slot_ready), 1);
  EXPECT_EQ(count_state(slot_producing), 0);
  EXPECT_EQ(count_state(slot_free), 2);
  EXPECT_EQ(newest_frame()->order.load(), first);
  EXPECT_EQ(frame_slots.frame_pass_done.load(), 1);
  // The skipped pass counts here as well, although only one slot holds a frame.
  EXPECT_EQ(frame_production.frames_produced.load(), 2u);

  // With the software screen out of the layer order a change needs no frame
  // either, until the screen is shown again.
  frame_production.software_layer_hidden = 1;
  // The change is made while the layer is hidden and has to stay pending: the pass below makes no
  // frame, and the one after the layer returns must still find the new character.
  print("x");
  produce_frame();
  EXPECT_EQ(count_state(slot_ready), 1);
  frame_production.software_layer_hidden = 0;
  produce_frame();
  EXPECT_EQ(count_state(slot_ready), 2);
}

// While no one can see the frames (the page in a background tab) nothing is
// drawn, a one-frame request is still answered, and the first pass after
// draws all that changed meanwhile.
TEST_F(FrameTest, UnwatchedFramesAreNotDrawnAndTheNextWatchedOneCatchesUp) {
  produce();
  const int64_t shown = newest_frame()->order.load();
  frame_production.unwatched = 1;
  locate(3, 3);
  print("while hidden");
  // -1 asks for a single frame. The request has to fall back to 0 even though nothing is drawn, or
  // a program waiting for its answer would stay waiting.
  shared_flags.autodisplay = -1;
  produce_frame();
  locate(20, 1);
  print("and more");
  produce_frame();
  EXPECT_EQ(shared_flags.autodisplay.load(), 0) << "the program's request for a frame is answered";
  EXPECT_EQ(newest_frame()->order.load(), shown);
  EXPECT_EQ(count_state(slot_ready), 1);
  frame_production.unwatched = 0;
  const Frame caught_up = produce();
  EXPECT_GT(newest_frame()->order.load(), shown);
  // caught_up was copied before full_redraw runs its own pass, so the two are separate drawings of
  // the same page. A cell missed while unwatched would show as a difference.
  EXPECT_EQ(caught_up, full_redraw());
}

TEST_F(FrameTest, BlinkPhaseAloneCostsNoFrameWhenNothingBlinks) {
  print("steady text");  // no blink bit, cursor hidden
  produce();
  const int64_t shown = newest_frame()->order.load();
  for (int step = 0; step < 4; ++step) {
    // Adding 8 flips bit 3, the blink phase, on each of the four steps, so both phases come up
    // twice.
    frame_production.blink_counter.fetch_add(8);
    produce_frame();
  }
  EXPECT_EQ(count_state(slot_ready), 1) << "the picture cannot differ, so no frame is made";
  EXPECT_EQ(newest_frame()->order.load(), shown);

  // The last argument tells which of the others count: 4 goes with the cursor setting alone, 3
  // with row and column, 7 with all three. The zeros for row and column therefore do not move the
  // cursor.
  rt_locate(0, 0, 1, 0, 0, 4);  // cursor shown: now the phase is visible
  produce();
  const int64_t with_cursor = newest_frame()->order.load();
  frame_production.blink_counter.fetch_add(8);
  produce_frame();
  EXPECT_GT(newest_frame()->order.load(), with_cursor);
}

TEST_F(FrameTest, OneCharacterRedrawsExactlyOneCell) {
  locate(7, 7);
  print("Some text already there");
  const Frame before = produce();
  locate(10, 20);
  print("X");
  const Frame after = produce();
  const Bounds d = differences(before, after);
  EXPECT_GT(d.count, 0);
  // Column 20 covers x 152 to 159 and row 10 covers y 144 to 159. These are limits rather than
  // exact edges because the glyph need not touch the sides of its cell.
  EXPECT_GE(d.x1, 19 * 8);
  EXPECT_LE(d.x2, 19 * 8 + 7);
  EXPECT_GE(d.y1, 9 * 16);
  EXPECT_LE(d.y2, 9 * 16 + 15);
  EXPECT_EQ(after, full_redraw());
}

TEST_F(FrameTest, BlinkingCellFollowsBitThreeOfTheCounter) {
  color(23, 0);  // light grey, blinking
  locate(5, 5);
  print("H");
  // A text cell is two bytes, character then attribute. Colour 23 is 16 + 7: the 16 becomes the
  // blink bit 0x80 and the 7 stays as foreground, giving 0x87.
  ASSERT_EQ(page0().pixels[(4 * 80 + 4) * 2 + 1], 0x87);
  color(7, 0);
  print("H");  // the same glyph, not blinking, next to it
  const int x0 = 4 * 8, y0 = 4 * 16;
  // Counts the pixels that are not black in the 8x16 cell at x_start on text row 5; both cells
  // have a black background, so these are the glyph's pixels.
  auto lit = [&](const Frame& f, int x_start) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) n += f[(y0 + y) * W + x_start + x] != colour(0);
    return n;
  };
  const int glyph_pixels = int(std::count(font_8x16.begin() + 'H' * 128, font_8x16.begin() + 'H' * 128 + 128, 255));
  // The counters sit on both sides of each change of bit 3: 7 is still shown, 8 to 15 are hidden,
  // 16 has bit 3 clear again and 24 has it set.
  const struct {
    uint32_t counter;
    bool shown;
  } steps[] = {{0, true}, {7, true}, {8, false}, {15, false}, {16, true}, {24, false}};
  for (const auto& s : steps) {
    frame_production.blink_counter = s.counter;
    const Frame f = produce();
    EXPECT_EQ(lit(f, x0), s.shown ? glyph_pixels : 0) << "counter " << s.counter;
    EXPECT_EQ(lit(f, x0 + 8), glyph_pixels) << "counter " << s.counter;
    // Each frame was built on the one from the previous phase, so this catches a cell left over
    // from the other phase.
    EXPECT_EQ(f, full_redraw()) << "counter " << s.counter;
  }
}

TEST_F(FrameTest, DefaultCursorBlinksOnRowFourteen) {
  color(14, 1);
  locate(5, 10);
  print("_");  // its glyph has pixels on row 14 of its own
  rt_locate(5, 10, 1, 0, 0, 7);  // back onto it, cursor on
  const int x0 = 9 * 8, y0 = 4 * 16;
  // Copies the 8 pixels of one row of the cursor's cell, y counted from the cell's top.
  auto row = [&](const Frame& f, int y) { return Frame(f.begin() + (y0 + y) * W + x0, f.begin() + (y0 + y) * W + x0 + 8); };
  Frame glyph_row14;
  for (int x = 0; x < 8; ++x) glyph_row14.push_back(font_8x16['_' * 128 + 14 * 8 + x] ? colour(14) : colour(1));
  // If the glyph already filled row 14 in colour 14, the cursor's two phases would look the same
  // and the checks below would prove nothing.
  ASSERT_NE(glyph_row14, Frame(8, colour(14))) << "the glyph row must differ from a full cursor line";

  // The cursor's phase is the reverse of blinking text: it is drawn while bit 3 is set, so counter
  // 0 shows the bare glyph and 8 the cursor line.
  frame_production.blink_counter = 0;
  const Frame off = produce();
  frame_production.blink_counter = 8;
  const Frame on = produce();
  EXPECT_EQ(row(off, 14), glyph_row14);
  EXPECT_EQ(row(on, 14), Frame(8, colour(14)));
  // The whole difference between the phases has to lie on row 14 of the cell, which is y = 64 + 14
  // = 78.
  const Bounds d = differences(off, on);
  EXPECT_EQ(d.y1, y0 + 14);
  EXPECT_EQ(d.y2, y0 + 14);
  frame_production.blink_counter = 16;
  EXPECT_EQ(row(produce(), 14), glyph_row14);
}

TEST_F(FrameTest, CursorMovesAndHidesWithoutWaitingForTheBlink) {
  frame_production.blink_counter = 8;  // cursor phase on throughout
  rt_locate(3, 3, 1, 0, 0, 7);
  // This frame holds the cursor at its old place, so the next pass has something to erase as well
  // as something to draw.
  produce();
  rt_locate(12, 40, 0, 0, 0, 3);
  Frame f = produce();
  EXPECT_EQ(f, full_redraw()) << "moved: drawn in the new cell, gone from the old";
  // Row 12, column 40 puts the cursor line at y = 11 * 16 + 14 = 190, starting at x = 312. The
  // move passed 3 as its last argument, so its 0 for the cursor did not hide it.
  EXPECT_EQ(f[(11 * 16 + 14) * W + 39 * 8], colour(7));
  rt_locate(0, 0, 0, 0, 0, 4);  // LOCATE , , 0
  f = produce();
  EXPECT_EQ(f, full_redraw()) << "hidden at once";
  EXPECT_EQ(f[(11 * 16 + 14) * W + 39 * 8], colour(0));
}

// The page fields are set directly to reach each state. With holding at 2 the cursor at column 80
// of row 3 is drawn in the first cell of row 4; with 1 it stays in the last cell of row 3; on row
// 25 there is no next row, so it stays in the last cell even with 2.
TEST_F(FrameTest, HeldCursorShowsAtTheStartOfTheNextRow) {
  frame_production.blink_counter = 8;
  ImageRecord& p = page0();
  p.cursor_visible = 1;
  const struct {
    int16_t col, row;
    uint8_t holding;
    int cell_col, cell_row;
  } cases[] = {{80, 3, 2, 0, 3}, {80, 3, 1, 79, 2}, {80, 25, 2, 79, 24}};
  for (const auto& c : cases) {
    p.cursor_col = c.col, p.cursor_row = c.row, p.holding = c.holding;
    const Frame f = full_redraw();
    // The page is blank, so against an all-black frame the only differing pixels are the 8 of the
    // cursor line.
    const Bounds d = differences(Frame(size_t(W) * H, colour(0)), f);
    EXPECT_EQ(d.x1, c.cell_col * 8) << c.holding << " " << c.row;
    EXPECT_EQ(d.y1, c.cell_row * 16 + 14);
    EXPECT_EQ(d.count, 8);
  }
}

// s and e are the requested start and end lines, h is the cell height, and the result is a first
// row and a row count. {6, 2, 16} gives {2, 14}, rows 2 to 15; {0, 20, 16} is cut to the 16 rows
// of the cell. The same pair can land elsewhere in another cell height: {4, 4} gives row 14 of 16
// but row 7 of 8.
TEST_F(FrameTest, CursorLinesTable) {
  const struct {
    int s, e, h;
    CursorLines lines;
  } cases[] = {
      {0, 0, 16, {0, 1}},    {3, 0, 16, {}},        {6, 2, 16, {2, 14}},  {2, 2, 16, {2, 1}},
      {4, 4, 16, {14, 1}},   {7, 7, 14, {13, 1}},   {4, 4, 8, {7, 1}},    {0, 3, 16, {0, 4}},
      {1, 7, 16, {1, 15}},   {2, 3, 16, {2, 2}},    {2, 4, 16, {12, 3}},  {2, 4, 8, {5, 3}},
      {2, 9, 16, {2, 14}},   {5, 6, 16, {13, 2}},   {3, 5, 16, {12, 3}},  {3, 7, 16, {8, 8}},
      {3, 7, 14, {7, 7}},    {20, 18, 16, {}},      {0, 20, 16, {0, 16}}, {2, 2, 1, {}},
  };
  for (const auto& c : cases) {
    const CursorLines got = cursor_lines(c.s, c.e, c.h);
    EXPECT_EQ(got, c.lines) << "s=" << c.s << " e=" << c.e << " h=" << c.h << " got " << got.first << "+"
                            << got.count;
  }
}

TEST_F(FrameTest, ScreenRebuildAndPaletteChangeForceAFullRedraw) {
  produce();
  // Spoil the last frame: a frame built on top of it would keep the paint.
  const auto spoil = [] {
    // newest_frame returns a const pointer, but the slots themselves are not const, so writing
    // through the cast is allowed.
    FrameSlot* s = const_cast<FrameSlot*>(newest_frame());
    std::fill(s->pixels.get(), s->pixels.get() + s->width * s->height, 0xFFFF00FFu);
  };
  spoil();
  rt_screen(13, 0, 0, 0, 0, 1);
  // Going to mode 13 and back leaves a page with the same contents as before, so comparing cells
  // alone would find nothing to redraw; the rebuild itself has to force it.
  rt_screen(0, 0, 0, 0, 0, 1);  // the same blank 80x25 page again
  Frame f = produce();
  EXPECT_EQ(std::count(f.begin(), f.end(), 0xFFFF00FFu), 0);

  spoil();
  // Only the palette changes here and every cell keeps its bytes, yet all pixels of colour 0 are
  // out of date.
  page0().palette[0] = 0xFF102030u;
  f = produce();
  EXPECT_EQ(std::count(f.begin(), f.end(), 0xFFFF00FFu), 0);
  EXPECT_EQ(f[W * H - 1], 0xFF102030u);
}

TEST_F(FrameTest, OldestReadySlotIsReusedAndTheNewestKept) {
  // Three changed pages fill the three slots with ready frames, so from here on a new frame has to
  // take the place of an old one.
  for (int i = 0; i < 3; ++i) {
    print("x");
    produce_frame();
  }
  ASSERT_EQ(count_state(slot_ready), 3);
  for (int i = 0; i < 4; ++i) {
    print("y");
    produce_frame();
    const int64_t published = frame_slots.published_frame.load();
    EXPECT_EQ(newest_frame()->order.load(), published);
    // After a pass the three slots should hold three consecutive numbers. The first pass of this
    // loop publishes 4 and drops 1, leaving 2, 3 and 4, so the lowest is 4 - 2 = 2.
    int64_t lowest = published;
    for (const FrameSlot& s : frame_slots.slot) lowest = std::min<int64_t>(lowest, s.order.load());
    EXPECT_EQ(lowest, published - 2) << "the oldest ready frame was the one dropped";
  }
  // With one frame on screen the two ready ones take turns.
  ASSERT_EQ(pick_frame_for_display().order, frame_slots.published_frame.load());
  for (int i = 0; i < 3; ++i) {
    print("z");
    const Frame f = produce();
    EXPECT_EQ(count_state(slot_on_screen), 1);
    // The slot being reused holds an older picture than the latest frame, so this also checks that
    // the rows changed in between were brought up to date. The redraw is one more pass and uses
    // the other ready slot.
    EXPECT_EQ(f, full_redraw());
  }
}

TEST_F(FrameTest, NoSlotAvailableAlertsAndStillAnswersTheRequest) {
  // With every slot on screen there is neither a free slot nor a ready one that may be dropped.
  for (FrameSlot& s : frame_slots.slot) s.state = slot_on_screen;
  shared_flags.autodisplay = -1;
  produce_frame();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Software frame buffer: Failed to find available frame");
  EXPECT_EQ(boxes.shown()[0].caption, "Alert");
  EXPECT_EQ(frame_slots.published_frame.load(), 0);
  EXPECT_EQ(shared_flags.autodisplay.load(), 0);
  EXPECT_EQ(frame_slots.frame_pass_done.load(), 1);
}

TEST_F(FrameTest, LostPreviousFrameAlertsAndRedrawsInFull) {
  produce();
  // Production still believes it has a previous frame to compare with, but no slot holds it any
  // more. It has to report this and draw everything instead of building on missing pixels.
  reset_frame_slots();  // the frames are gone, the comparison state is not
  print("hello");
  const Frame f = produce();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Text Screen Update: Failed to locate previous frame's data for comparison");
  EXPECT_EQ(f, full_redraw());
}

TEST_F(FrameTest, OneFrameRequestAndScreenChangeHandOff) {
  shared_flags.autodisplay = -1;
  screen.change_handoff = 1;  // a rebuild waits for production
  produce_frame();
  // The pass answers 1 with 2, which tells the waiting rebuild that production has stepped aside.
  // The one-frame request and the pass flag are answered in the same pass.
  EXPECT_EQ(screen.change_handoff.load(), 2);
  EXPECT_EQ(frame_slots.counter.load(), 1) << "no frame while the pages are rebuilt";
  EXPECT_EQ(shared_flags.autodisplay.load(), 0);
  EXPECT_EQ(frame_slots.frame_pass_done.load(), 1);
  // Ends the handoff, so the next pass may draw again.
  screen.change_handoff = 0;

  shared_flags.autodisplay = 1;
  full_screen_state.force_new_frame = 1;
  produce_frame();
  // Only the single request -1 is reset by a pass; 1 is a lasting setting and has to survive it.
  EXPECT_EQ(shared_flags.autodisplay.load(), 1) << "automatic display stays on";
  EXPECT_EQ(full_screen_state.force_new_frame.load(), 0) << "a completed frame answers the request";
  EXPECT_EQ(count_state(slot_ready), 1);
}

TEST_F(FrameTest, PickFrameForDisplay) {
  // A slot of -1 means there is no frame to show yet.
  EXPECT_EQ(pick_frame_for_display().slot, -1);
  print("1");
  produce_frame();
  FramePick first = pick_frame_for_display();
  ASSERT_GE(first.slot, 0);
  EXPECT_TRUE(first.is_new);
  EXPECT_EQ(first.order, 1);
  EXPECT_EQ(first.width, W);
  EXPECT_EQ(first.height, H);
  EXPECT_EQ(frame_slots.slot[first.slot].state.load(), slot_on_screen);

  FramePick again = pick_frame_for_display();
  EXPECT_EQ(again.slot, first.slot);
  EXPECT_FALSE(again.is_new);

  produce_frame();  // skipped: nothing new to show
  EXPECT_FALSE(pick_frame_for_display().is_new);
  // The skipped pass took number 2, so the published number runs ahead of the frame on screen,
  // which is still number 1.
  EXPECT_EQ(read_published_frame(), 2);

  print("2");
  produce_frame();
  print("3");
  const Frame newest = produce();
  FramePick latest = pick_frame_for_display();
  EXPECT_TRUE(latest.is_new);
  // The frames are numbered 1, 2 (skipped), 3 and 4. The pick goes straight to 4 and leaves 3
  // ready.
  EXPECT_EQ(latest.order, 4);
  EXPECT_EQ(Frame(latest.pixels, latest.pixels + W * H), newest);
  EXPECT_EQ(frame_slots.slot[first.slot].state.load(), slot_free) << "the frame that was on screen is freed";
  EXPECT_EQ(count_state(slot_on_screen), 1);
  EXPECT_EQ(count_state(slot_ready), 1) << "the older ready frame is left for production";
  EXPECT_EQ(pick_frame_for_display().slot, latest.slot) << "an older ready frame is never shown";
}

// A frame starts from whatever older frame its slot holds and takes over
// only the rows changed since then. Whether the renderer takes every frame,
// misses some or none, each frame must equal a whole redraw of the same
// page, and the rows it names against earlier frames must hold every
// difference from them.
TEST_F(FrameTest, FramesBuiltOnOlderSlotsEqualWholeRedrawsAndNameTheirChangedRows) {
  // The steps mix rows near and far apart with runs in which no frame is taken, so that slots of
  // different ages get reused. The "z" in column 80 also leaves the cursor held at the end of its
  // row.
  const struct {
    int row, col;
    const char* text;
    bool shown;  // the renderer takes the newest frame after it
  } steps[] = {
      {1, 1, "top", false},     {2, 34, "1", false},     {25, 70, "bottom", true}, {2, 34, "2", false},
      {2, 34, "3", false},      {13, 1, "middle", true}, {2, 34, "4", true},       {1, 80, "z", false},
      {2, 34, "5", false},      {2, 34, "6", false},     {2, 34, "7", false},      {20, 10, "twenty", true},
      {2, 34, "8", true},       {2, 35, "9", true},      {24, 1, "last", false},   {2, 34, "0", false},
  };
  std::vector<Frame> frames;
  // Copies of the frames by number, because a slot may be reused while later frames still name its
  // old frame as a base.
  std::map<int64_t, Frame> drawn;
  int64_t previous = 0;
  int cursor_row = 0;
  for (const auto& step : steps) {
    locate(step.row, step.col);
    print(step.text);
    produce_frame();
    const FrameSlot* f = newest_frame();
    ASSERT_NE(f, nullptr);
    const Frame now = pixels_of(*f);
    frames.push_back(now);
    ASSERT_GT(f->order.load(), previous) << step.text << ": every step changes the page";
    if (previous != 0) {
      ASSERT_GE(f->delta_count, 1) << step.text;
      // The cells under the old and the new cursor position are redrawn
      // too, so the rows reach from the printed row to the one before.
      const int printed = step.row - 1, before = cursor_row;
      EXPECT_EQ(f->deltas[0].base, previous) << step.text << ": the nearest frame comes first";
      // Rows are turned into pixel lines, top included and bottom excluded. For the second step
      // the printed row is 1 and the cursor was on row 0, so the range is 0 to 32; the third
      // prints on row 24 after row 1, giving 16 to 400.
      EXPECT_EQ(f->deltas[0].top, std::min(printed, before) * 16) << step.text;
      EXPECT_EQ(f->deltas[0].bottom, (std::max(printed, before) + 1) * 16) << step.text;
    }
    for (int i = 0; i < f->delta_count; ++i) {
      const FrameDelta& delta = f->deltas[i];
      // A base has to be a frame seen in this loop; a number that was never drawn would be useless
      // to someone updating from it.
      ASSERT_TRUE(drawn.count(delta.base)) << step.text << ": delta against frame " << delta.base;
      const Bounds d = differences(drawn[delta.base], now);
      if (d.count == 0) continue;
      EXPECT_GE(d.y1, delta.top) << step.text << " against " << delta.base;
      // d.y2 is the last differing line and bottom is one past the last changed line, hence less
      // than rather than less or equal.
      EXPECT_LT(d.y2, delta.bottom) << step.text << " against " << delta.base;
    }
    drawn[f->order.load()] = now;
    previous = f->order.load();
    // After the last column the cursor shows at the start of the next row.
    cursor_row = page0().cursor_row - 1 + (page0().holding == 2 ? 1 : 0);
    if (step.shown) {
      // Taking the frame puts its slot on screen and frees the one shown before, which changes the
      // slots open to the next steps.
      EXPECT_TRUE(pick_frame_for_display().is_new) << step.text;
    }
  }
  // By now enough frames of one size have been made for the list of deltas to be full.
  EXPECT_EQ(newest_frame()->delta_count, frame_delta_count);

  // The same page, step by step, drawn whole every time.
  screen_startup();
  // Drops the old frames and the comparison state, so the replay cannot borrow pixels from the
  // first run.
  reset_frame_production();
  for (size_t i = 0; i < std::size(steps); ++i) {
    locate(steps[i].row, steps[i].col);
    print(steps[i].text);
    EXPECT_EQ(full_redraw(), frames[i]) << "step " << i << " (" << steps[i].text << ")";
  }
  // An alert would mean that production lost a previous frame or found no slot, and the
  // comparisons could pass all the same because it falls back to a full redraw.
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FrameTest, FramesOfAnotherSizeOrKindNameNoEarlierFrame) {
  print("text");
  produce_frame();
  EXPECT_EQ(newest_frame()->delta_count, 0) << "the first frame has nothing to be compared with";
  print("more");
  produce_frame();
  EXPECT_EQ(newest_frame()->delta_count, 1);
  rt_screen(13, 0, 0, 0, 0, 1);
  produce_frame();
  ASSERT_EQ(newest_frame()->width, 320);
  EXPECT_EQ(newest_frame()->delta_count, 0) << "a 320x200 frame after 640x400 ones";
  page0().pixels[5] = 4;
  produce_frame();
  ASSERT_EQ(newest_frame()->delta_count, 1);
  EXPECT_EQ(newest_frame()->deltas[0].top, 0) << "a graphics frame is taken as changed everywhere";
  EXPECT_EQ(newest_frame()->deltas[0].bottom, 200);
}

TEST_F(FrameTest, Mode13PageIsConvertedThroughItsPalette) {
  rt_screen(13, 0, 0, 0, 0, 1);
  ImageRecord& p = page0();
  ASSERT_EQ(p.width, 320);
  p.pixels[0] = 4;
  // The last byte of the page, 320 * 199 + 319 = 63999. Together with pixel 0 it shows that the
  // conversion covers the page from end to end.
  p.pixels[320 * 199 + 319] = 40;
  Frame f = produce();
  ASSERT_EQ(f.size(), 320u * 200);
  EXPECT_EQ(f[0], colour(4));
  EXPECT_EQ(f[320 * 199 + 319], colour(40));
  EXPECT_EQ(f[1], colour(0));
  produce_frame();
  EXPECT_EQ(count_state(slot_ready), 1) << "unchanged graphics page: skipped";
  // The pixel bytes stay as they are, so the palette has to be part of the comparison or this
  // frame would be skipped like the one before.
  p.palette[4] = 0xFF123456u;
  f = produce();
  EXPECT_EQ(f[0], 0xFF123456u);

  rt_screen(0, 0, 0, 0, 0, 1);
  f = produce();
  EXPECT_EQ(f.size(), size_t(W) * H);
  EXPECT_EQ(std::count(f.begin(), f.end(), colour(0)), W * H);
}

TEST_F(FrameTest, ThirtyTwoBitPageIsCopied) {
  const int32_t handle = rt_new_image(64, 32, 32, 4);
  ASSERT_LT(handle, -1);
  rt_screen(handle, 0, 0, 0, 0, 1);
  // Image handles are negative, and the record is found under the handle with its sign turned.
  ImageRecord& img = image_at(-handle);
  uint32_t* px = reinterpret_cast<uint32_t*>(img.pixels);
  // Each pixel gets its own value, 0 to 2047 under a full alpha byte, so a shifted or swapped
  // pixel would show in the comparison.
  for (int i = 0; i < 64 * 32; ++i) px[i] = 0xFF000000u | uint32_t(i);
  Frame f = produce();
  ASSERT_EQ(f.size(), 64u * 32);
  EXPECT_TRUE(std::equal(f.begin(), f.end(), px));
  produce_frame();
  EXPECT_EQ(count_state(slot_ready), 1) << "unchanged: skipped";
  // The page is still unchanged, so the request alone has to get past the skip and fill a second
  // slot.
  full_screen_state.force_new_frame = 1;
  produce_frame();
  EXPECT_EQ(count_state(slot_ready), 2) << "a new frame was asked for";
  px[5] = 0xFFABCDEFu;
  EXPECT_EQ(produce()[5], 0xFFABCDEFu);
}

}  // namespace
