// CLS, COLOR, LOCATE with the one-time 80x50 switch, the cursor queries,
// VIEW PRINT and WIDTH.
#include "runtime/screen/palettes.h"
#include "screen_fixture.h"

namespace {

using ClsColorLocateTest = ScreenTest;

// A cell holds the character in its low byte and the colours in its high byte, the background
// above the foreground: 0x1E20 is a space in 14 on 1. The ASSERT leaves this helper at the first
// wrong cell, so a bad clear does not report 2,000 failures.
void expect_every_cell(uint16_t value) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(ScreenTest::cell(0, row, col), value) << row << "," << col;
}

TEST_F(ClsColorLocateTest, ClsBlanksInTheCurrentColours) {
  label_rows(25);
  rt_color(14, 1, 0, 3);
  rt_cls(0, 0, 0);
  expect_every_cell(0x1E20);
  // A foreground over 15 sets the top bit of the colour byte: 30 is 14 + 16, so 0x1E becomes 0x9E.
  rt_color(30, 1, 0, 3);
  rt_cls(0, 0, 0);
  expect_every_cell(0x9E20);
  EXPECT_EQ(rt_csrlin(), 1);
  EXPECT_EQ(rt_pos(0), 1);
}

// The last argument of rt_cls tells which of the others were given, 1 for the kind and 2 for the
// fill. Fill 2 goes into the background half of each cell, beside foreground 12, and the page's
// own background stays 0.
TEST_F(ClsColorLocateTest, ClsFillColourGivesTheBackground) {
  rt_color(12, 0, 0, 1);
  rt_cls(0, 2, 2);
  EXPECT_EQ(cell(0, 13, 40), 0x2C20);
  EXPECT_EQ(page0().background, 0u);
}

TEST_F(ClsColorLocateTest, ClsKindsInsideAViewPrintArea) {
  struct Case {
    int32_t kind, passed;
    // The rows expected blank, both ends included. 0 to -1 is an empty range, for the kind that
    // clears nothing.
    int first_blank, last_blank;
    bool row25_blank;
  } cases[] = {
      {0, 0, 5, 10, true},   // omitted: the view rows and the last row
      {2, 1, 5, 10, false},  // the view rows only
      {0, 1, 1, 25, true},   // the whole page
      {1, 1, 0, -1, false},  // only the cursor moves
  };
  for (const Case& c : cases) {
    // The view left by the case before is lifted first, so that all 25 rows can be labelled again.
    rt_view_print(0, 0, 0);
    label_rows(25);
    rt_view_print(5, 10, 1);
    // Away from the view's first row and column, so that the move home is seen for every kind.
    locate(8, 8);
    rt_cls(c.kind, 0, c.passed);
    for (int row = 1; row <= 24; ++row) {
      bool blank = row >= c.first_blank && row <= c.last_blank;
      EXPECT_EQ(row_trimmed(0, row), blank ? "" : "row " + std::to_string(row))
          << "kind " << c.kind << " passed " << c.passed << " row " << row;
    }
    EXPECT_EQ(row_trimmed(0, 25), c.row25_blank ? "" : "row 25") << "kind " << c.kind;
    // Home is the top of the view, even when the whole page was cleared.
    EXPECT_EQ(rt_csrlin(), 5);
    EXPECT_EQ(rt_pos(0), 1);
  }
}

// Each case has one value just outside its range: a kind of 3 or -1, a fill of -1 or 65536. A
// refused call leaves both the text and the cursor, which stands after the four letters.
TEST_F(ClsColorLocateTest, ClsArgumentErrorsChangeNothing) {
  print("kept");
  for (auto [kind, fill, passed] : {std::tuple{3, 0, 1}, {-1, 0, 1}, {0, -1, 2}, {0, 65536, 2}}) {
    rt_cls(kind, fill, passed);
    EXPECT_EQ(take_error(), 5) << kind << " " << fill;
  }
  EXPECT_EQ(row_trimmed(0, 1), "kept");
  EXPECT_EQ(rt_pos(0), 5);
}

// A full row of 80 leaves the cursor held at its end, to wrap when more is printed. Were the hold
// to outlast the clear, "top" would land on row 2.
TEST_F(ClsColorLocateTest, ClsReleasesAHeldCursor) {
  print(std::string(80, 'x'));
  rt_cls(0, 0, 0);
  print("top");
  EXPECT_EQ(row_trimmed(0, 1), "top");
}

// The `passed` bits are 1 for foreground, 2 for background and 4 for border. Backgrounds up to 15
// are accepted but keep three bits, so 15 becomes 7 and 9 becomes 1. From 16 on the call fails and
// its valid foreground is dropped too. A border is accepted and ignored, even 99.
TEST_F(ClsColorLocateTest, TextModeColourRanges) {
  struct Case {
    int32_t fg, bg, border, passed, error;
    uint32_t foreground_after, background_after;
  } cases[] = {
      {31, 15, 0, 3, 0, 31, 7}, {8, 9, 0, 3, 0, 8, 1},  {32, 0, 0, 1, 5, 7, 0},
      {-1, 0, 0, 1, 5, 7, 0},   {5, 16, 0, 3, 5, 7, 0}, {5, 99, 0, 3, 5, 7, 0},
      {0, 0, 99, 4, 0, 7, 0},   {0, 3, 0, 2, 0, 7, 3},  {0, 0, 0, 0, 0, 7, 0},
  };
  for (const Case& c : cases) {
    // Set directly, so each case starts from 7 on 0 whatever the case before left.
    page0().foreground = 7;
    page0().background = 0;
    rt_color(c.fg, c.bg, c.border, c.passed);
    EXPECT_EQ(take_error(), c.error) << c.fg << "," << c.bg << "," << c.border;
    EXPECT_EQ(page0().foreground, c.foreground_after) << c.fg << "," << c.bg;
    EXPECT_EQ(page0().background, c.background_after) << c.fg << "," << c.bg;
  }
}

// What the arguments mean depends on the mode. In mode 1 the first one recolours palette entry 0
// and the foreground stays 3. In modes 2, 7 and 9 the second one does so, through the 64-colour
// table in mode 9, and in mode 10 it goes to entry 4. Modes 11 and 13 accept it without touching
// entry 0, and mode 12 refuses a border.
TEST_F(ClsColorLocateTest, GraphicsModeColours) {
  struct Case {
    int32_t mode, fg, bg, passed, error;
    int palette_entry;
    uint32_t palette_value;
    uint32_t foreground_after;
  } cases[] = {
      {1, 4, 0, 1, 0, 0, palette_256[4], 3},
      {1, 16, 0, 1, 5, 0, 0xFF000000u, 3},
      {2, 1, 9, 3, 0, 0, palette_256[9], 1},
      {2, 2, 0, 1, 5, 0, 0xFF000000u, 1},
      {7, 14, 15, 3, 0, 0, palette_256[15], 14},
      {9, 3, 63, 3, 0, 0, palette_64[63], 3},
      {9, 3, 64, 3, 5, 0, 0xFF000000u, 15},
      {10, 2, 8, 3, 0, 4, 8, 2},
      {10, 4, 0, 1, 5, 4, 0, 3},
      {11, 1, 1, 3, 0, 0, 0xFF000000u, 1},
      {12, 0, 0, 4, 5, 0, 0xFF000000u, 15},
      {13, 255, 255, 3, 0, 0, 0xFF000000u, 255},
      {13, 256, 0, 1, 5, 0, 0xFF000000u, 15},
  };
  for (const Case& c : cases) {
    int32_t handle = rt_new_image(64, 64, c.mode, 7);
    rt_set_dest(handle, 1);
    rt_color(c.fg, c.bg, 0, c.passed);
    // Image handles are negative, and the record's index is the handle with its sign turned.
    const ImageRecord& r = image_at(-handle);
    EXPECT_EQ(take_error(), c.error) << "mode " << c.mode << " " << c.fg << "," << c.bg;
    EXPECT_EQ(r.palette[c.palette_entry], c.palette_value) << "mode " << c.mode;
    EXPECT_EQ(r.foreground, c.foreground_after) << "mode " << c.mode;
  }
  int32_t cga = rt_new_image(8, 8, 1, 7);
  rt_set_dest(cga, 1);
  // Only the second argument is given here. In mode 1 it picks a set of colours: 2 puts colour 2
  // in entry 1 and colour 6 in entry 3.
  rt_color(0, 2, 0, 2);
  EXPECT_EQ(image_at(-cga).palette[1], palette_256[2]);
  EXPECT_EQ(image_at(-cga).palette[3], palette_256[6]);
  int32_t deep = rt_new_image(8, 8, 32, 7);
  rt_set_dest(deep, 1);
  // In a 32-bit image the arguments are whole colours, so one that is negative as a signed number
  // is still valid.
  rt_color(static_cast<int32_t>(0x80FF0000u), 0x12345678, 0, 3);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(image_at(-deep).foreground, 0x80FF0000u);
  EXPECT_EQ(image_at(-deep).background, 0x12345678u);
}

// The `passed` bits run 1 row, 2 column, 4 show, 8 start and 16 stop. The last case has a good row
// and a good show value beside column 99, and neither may take effect: all arguments are checked
// before any is applied.
TEST_F(ClsColorLocateTest, LocateArgumentErrorsLeaveTheCursor) {
  locate(3, 4);
  struct Case {
    int32_t row, col, show, start, stop, passed;
  } cases[] = {
      {0, 1, 0, 0, 0, 3},  {1, 81, 0, 0, 0, 3}, {1, 0, 0, 0, 0, 3},   {0, 0, 2, 0, 0, 4},
      {0, 0, -1, 0, 0, 4}, {0, 0, 0, 32, 0, 8}, {0, 0, 0, 0, -1, 16}, {7, 99, 1, 0, 0, 7},
  };
  for (const Case& c : cases) {
    rt_locate(c.row, c.col, c.show, c.start, c.stop, c.passed);
    EXPECT_EQ(take_error(), 5) << c.row << "," << c.col << "," << c.show;
    EXPECT_EQ(rt_csrlin(), 3);
    EXPECT_EQ(rt_pos(0), 4);
    EXPECT_EQ(page0().cursor_visible, 0);
  }
}

// The default view ends at row 24, yet LOCATE may go to the last row below it, and that does not
// set off the switch to 50 rows.
TEST_F(ClsColorLocateTest, LocateOnRow25IsAcceptedOutsideTheView) {
  locate(25, 1);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(rt_csrlin(), 25);
  EXPECT_EQ(columns(), 80);
  EXPECT_EQ(rt_height(0, 0), 25);
}

TEST_F(ClsColorLocateTest, LocateBelowRow25SwitchesTo80x50OnceKeepingTheText) {
  label_rows(25);
  rt_color(14, 1, 0, 3);
  locate(26, 1);
  ASSERT_EQ(take_error(), 0);
  EXPECT_EQ(rt_height(0, 0), 50);
  EXPECT_EQ(columns(), 80);
  EXPECT_EQ(page0().font, 8);
  EXPECT_EQ(page0().view_bottom, 49);
  EXPECT_EQ(row_trimmed(0, 1), "row 1");
  EXPECT_EQ(row_trimmed(0, 25), "row 25");
  EXPECT_EQ(row_trimmed(0, 26), "");
  EXPECT_EQ(page0().foreground, 14u);
  EXPECT_EQ(page0().background, 1u);
  EXPECT_EQ(rt_csrlin(), 26);
  // Page 1 moves with the new grid: 80 x 50 cells of two bytes make 8,000 bytes for page 0.
  EXPECT_EQ(image_at(screen.pages[1]).pixels, low_memory_at(mem::text_pages + 8000));
  locate(51, 1);
  EXPECT_EQ(take_error(), 5);
  locate(50, 1);
  EXPECT_EQ(take_error(), 0);
}

// Row 26 uses up the switch before column 81 is refused. The screen stays at 25 rows, and a
// correct LOCATE to row 26 then fails as well.
TEST_F(ClsColorLocateTest, TheSwitchIsUsedUpEvenWhenTheLocateFails) {
  rt_locate(26, 81, 0, 0, 0, 3);
  EXPECT_EQ(take_error(), 5);
  locate(26, 1);
  EXPECT_EQ(take_error(), 5);
  EXPECT_EQ(rt_height(0, 0), 25);
}

// The show value of 2 is refused before the grid is touched, although row 26 alone would have
// switched it.
TEST_F(ClsColorLocateTest, BadCursorShapeDoesNotSwitchTo80x50) {
  rt_locate(26, 1, 2, 0, 0, 7);
  EXPECT_EQ(take_error(), 5);
  EXPECT_EQ(rt_height(0, 0), 25);
}

TEST_F(ClsColorLocateTest, WidthAndScreenModesUseUpTheSwitch) {
  rt_width_screen(80, 25, 3);  // same grid: nothing rebuilt, the switch is gone
  locate(26, 1);
  EXPECT_EQ(take_error(), 5);
  // Starting the screen afresh makes the switch available again for the next check.
  screen_startup();
  rt_screen(0, 0, 0, 0, 0, 1 | 4);  // SCREEN with more than the mode clears it
  locate(26, 1);
  EXPECT_EQ(take_error(), 5);
  screen_startup();
  rt_screen(0, 0, 0, 0, 0, 1);  // plain SCREEN 0 keeps it
  locate(26, 1);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(rt_height(0, 0), 50);
}

TEST_F(ClsColorLocateTest, HeldCursorQueriesAndTheShownCursor) {
  locate(3, 1);
  print(std::string(80, 'h'));
  // While the cursor is held after column 80 of row 3, the queries already give the place where
  // the next character will go, row 4 column 1.
  EXPECT_EQ(rt_pos(0), 1);
  EXPECT_EQ(rt_csrlin(), 4);
  // Only the show value is given, so the position and the hold must both survive, while every
  // screen page gets the visible cursor.
  rt_locate(0, 0, 1, 0, 0, 4);
  EXPECT_EQ(page0().holding, 2);
  for (int page = 0; page < 8; ++page) EXPECT_EQ(image_at(screen.pages[page]).cursor_visible, 1);
  EXPECT_EQ(rt_csrlin(), 4);
  // Naming a position ends the hold, and the queries give the real place again.
  locate(3, 5);
  EXPECT_EQ(page0().holding, 0);
  EXPECT_EQ(rt_pos(0), 5);
}

TEST_F(ClsColorLocateTest, CursorShapeGoesToEveryScreenPage) {
  rt_locate(0, 0, 0, 6, 0, 8);
  for (int page = 0; page < 8; ++page) {
    EXPECT_EQ(image_at(screen.pages[page]).cursor_start, 6);
    // The stop line was not passed, so its earlier value stays.
    EXPECT_EQ(image_at(screen.pages[page]).cursor_stop, 4);
  }
  // An image that is not a screen page has a cursor of its own, and changing it leaves the pages
  // as they were.
  int32_t image = rt_new_image(10, 10, 0, 7);
  rt_set_dest(image, 1);
  rt_locate(0, 0, 1, 1, 2, 4 | 8 | 16);
  EXPECT_EQ(image_at(-image).cursor_visible, 1);
  EXPECT_EQ(image_at(-image).cursor_stop, 2);
  EXPECT_EQ(page0().cursor_visible, 0);
  EXPECT_EQ(page0().cursor_stop, 4);
}

TEST_F(ClsColorLocateTest, ViewPrintSetsTheRowsAndHomesTheCursor) {
  screen.auto_rows_50 = false;  // else the first LOCATE below the view switches to 80x50
  locate(9, 9);
  rt_view_print(5, 10, 1);
  EXPECT_EQ(rt_csrlin(), 5);
  EXPECT_EQ(rt_pos(0), 1);
  locate(4, 1);
  EXPECT_EQ(take_error(), 5);
  locate(11, 1);
  EXPECT_EQ(take_error(), 5);
  // A top of 0, a bottom above the top and rows past 25 are all refused, and the view of 5 to 10
  // stays.
  for (auto [top, bottom] : {std::pair{0, 5}, {5, 4}, {1, 26}, {26, 26}}) {
    rt_view_print(top, bottom, 1);
    EXPECT_EQ(take_error(), 5) << top << " to " << bottom;
    EXPECT_EQ(page0().view_top, 5);
    EXPECT_EQ(page0().view_bottom, 10);
  }
  // Without arguments the view becomes the whole page, row 25 included, unlike the default view
  // that stops at 24.
  rt_view_print(0, 0, 0);
  EXPECT_EQ(page0().view_top, 1);
  EXPECT_EQ(page0().view_bottom, 25);
  locate(25, 1);
  print("", true);  // the whole page scrolls now
  EXPECT_EQ(rt_csrlin(), 25);
}

// On the tallest text image the view may reach row 32,767, which the
// 16-bit cursor row holds but cannot pass.
TEST_F(ClsColorLocateTest, AViewPrintToTheLastRowOfTheTallestImageScrollsThere) {
  constexpr int rows = 32767;
  // A usable image has a handle below -1; without one the rest of the test would have nothing to
  // write to.
  ASSERT_LT(write_to_new_text_image(4, rows), -1);
  rt_view_print(0, 0, 0);
  ASSERT_EQ(write_image().view_bottom, rows);
  locate(rows, 3);
  EXPECT_EQ(rt_csrlin(), rows);
  EXPECT_EQ(rt_pos(0), 3);
  print("end", true);  // wraps after "en", and the line end scrolls once more
  // "en" is printed on row 32,767 in columns 3 and 4. The wrap for "d" moves it up to 32,766 and
  // the line end to 32,765, which leaves "d" on 32,766 and the last row blank.
  EXPECT_EQ(write_page_text(rows - 2, 3, 2), "en");
  EXPECT_EQ(write_page_text(rows - 1, 1, 4), "d   ");
  EXPECT_EQ(write_page_text(rows, 1, 4), "    ");
  EXPECT_EQ(rt_csrlin(), rows);
  EXPECT_EQ(rt_pos(0), 1);
}

// The cases build on one another, as an argument not passed keeps the current size: 40 columns
// alone keeps the 43 rows, then 50 rows alone keeps the 40 columns.
TEST_F(ClsColorLocateTest, WidthRebuildsTheScreenWithTheMatchingFont) {
  struct Case {
    int32_t columns, rows, passed;
    int width_after, height_after, font_after;
  } cases[] = {
      {80, 43, 3, 80, 43, 14}, {40, 0, 1, 40, 43, 15},  {0, 50, 2, 40, 50, 9},     {80, 50, 3, 80, 50, 8},
      {80, 25, 3, 80, 25, 16}, {40, 25, 3, 40, 25, 17}, {200, 30, 3, 200, 30, 16},
  };
  for (const Case& c : cases) {
    rt_width_screen(c.columns, c.rows, c.passed);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(columns(), c.width_after);
    EXPECT_EQ(rt_height(0, 0), c.height_after);
    EXPECT_EQ(page0().font, c.font_after) << c.columns << "x" << c.rows;
    EXPECT_EQ(page0().view_bottom, c.height_after - 1);
    // The last cell of the new grid is a space in 7 on 0, so the rebuilt page is blank to its
    // corner.
    EXPECT_EQ(cell(0, c.height_after, c.width_after), 0x0720);
  }
  const ImageRecord& last = image_at(screen.pages[7]);
  EXPECT_TRUE(last.flags & image_owns_pixels);  // only five 200x30 pages fit in video memory
  // A page of 200 x 30 cells at two bytes each takes 12,000 bytes, and page 1 starts right after
  // page 0.
  EXPECT_EQ(image_at(screen.pages[1]).pixels, low_memory_at(mem::text_pages + 12000));
}

// Giving neither size is an error, as is a size that is zero, negative or 256.
TEST_F(ClsColorLocateTest, WidthErrors) {
  for (auto [cols, rows, passed] :
       {std::tuple{0, 0, 0}, {0, 25, 1}, {80, 0, 2}, {-80, 25, 1}, {256, 25, 1}, {80, 256, 2}}) {
    rt_width_screen(cols, rows, passed);
    EXPECT_EQ(take_error(), 5) << cols << "x" << rows << " passed " << passed;
  }
  EXPECT_EQ(columns(), 80);
}

// Asking for the width already in use rebuilds nothing, so the text and the cursor stay.
TEST_F(ClsColorLocateTest, SameWidthKeepsTheScreen) {
  print("kept");
  rt_width_screen(80, 0, 1);
  EXPECT_EQ(row_trimmed(0, 1), "kept");
  EXPECT_EQ(rt_pos(0), 5);
}

TEST_F(ClsColorLocateTest, ScreenZeroAfterATextImageScreenKeepsItsTallGrid) {
  int32_t image = rt_new_image(80, 50, 0, 7);
  // A handle in place of a mode number shows that image itself and marks it as a screen page.
  rt_screen(image, 0, 0, 0, 0, 1);
  EXPECT_EQ(rt_display_image(), image);
  EXPECT_TRUE(image_at(-image).flags & image_screen_page);
  rt_screen(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(rt_height(0, 0), 50);
  EXPECT_EQ(page0().font, 8);
  // Going back to SCREEN 0 takes the mark off the image, which the program can then free without
  // an error.
  EXPECT_FALSE(image_at(-image).flags & image_screen_page);
  rt_free_image(image, 1);
  EXPECT_EQ(take_error(), 0);
}

}  // namespace
