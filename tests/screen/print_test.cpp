// PRINT on a text page: the right edge and holding, pre-wrap, tab stops,
// comma zones, control codes and scrolling inside the view rows.
#include "screen_fixture.h"
#include "support/fake_clock.h"

namespace {

using PrintTest = ScreenTest;

const std::string full_row(80, '#');

// Filling the last column does not wrap at once. The line end uses up the delayed wrap, so the
// cursor goes down one row and not two.
TEST_F(PrintTest, FullRowWithLineEndAdvancesOneRow) {
  print(full_row, true);
  EXPECT_EQ(row_text(0, 1), full_row);
  EXPECT_EQ(rt_csrlin(), 2);
  EXPECT_EQ(rt_pos(0), 1);
  EXPECT_EQ(page0().holding, 0);
}

TEST_F(PrintTest, FullRowWithoutLineEndHoldsTheCursorOnTheLastColumn) {
  locate(3, 1);
  print(full_row);
  EXPECT_EQ(page0().cursor_col, 80);
  EXPECT_EQ(page0().cursor_row, 3);
  EXPECT_EQ(page0().holding, 1);
  // The record keeps the real place, row 3 column 80, while the queries report where the next
  // character will go: row 4 column 1.
  EXPECT_EQ(rt_pos(0), 1);
  EXPECT_EQ(rt_csrlin(), 4);
  // The line end releases the held cursor and moves it a single row, so no blank line appears
  // after a full one.
  print("", true);
  EXPECT_EQ(page0().cursor_row, 4);
  EXPECT_EQ(page0().cursor_col, 1);
  EXPECT_EQ(page0().holding, 0);
  print("next");
  EXPECT_EQ(row_trimmed(0, 4), "next");
}

TEST_F(PrintTest, NextNonEmptyPrintAfterHoldingStartsOnTheFollowingRow) {
  print(full_row);
  print("");  // an empty print without line end keeps the cursor held
  EXPECT_EQ(page0().holding, 1);
  print("B");
  EXPECT_EQ(row_text(0, 1), full_row);
  EXPECT_EQ(row_trimmed(0, 2), "B");
}

TEST_F(PrintTest, HoldingOnTheViewBottomReportsTheViewBottom) {
  locate(24, 1);
  print(full_row);
  // The next character would scroll the view and land on row 24 again, so the query must not
  // answer 25, which lies outside the view.
  EXPECT_EQ(rt_csrlin(), 24);
  EXPECT_EQ(rt_pos(0), 1);
}

// An item is printed in three calls: pre-wrap, text, line end. Ten characters from column 75 would
// end at 84, so the pre-wrap moves to row 2 before anything is written, and row 1 stays blank.
TEST_F(PrintTest, GeneratedSequenceForAnItemEndingTheLine) {
  const std::string item(10, 'w');
  locate(1, 75);
  prewrap(item);
  print(item);
  print("", true);
  EXPECT_EQ(row_trimmed(0, 1), "");
  EXPECT_EQ(row_trimmed(0, 2), item);
  EXPECT_EQ(rt_csrlin(), 3);
}

// The break comes when col + length - 1 is greater than 80 and the cursor is not in column 1. From
// 71 ten characters end at 80 and fit; from 72 they would end at 81. At column 1 a break would
// gain nothing, however long the text is.
TEST_F(PrintTest, PrewrapBreaksOnlyWhenTheTextWouldPassTheLastColumn) {
  struct Case {
    int col;
    size_t length;
    int row_after;
  } cases[] = {
      {71, 10, 1},                            // ends exactly on column 80
      {75, 10, 2}, {72, 10, 2}, {1, 200, 1},  // already at the line start
      {2, 200, 2},                            // longer than a line, not at the start
      {80, 1, 1},
  };
  for (const Case& c : cases) {
    locate(1, c.col);
    prewrap(std::string(c.length, 'p'));
    EXPECT_EQ(rt_csrlin(), c.row_after) << "column " << c.col << " length " << c.length;
  }
  locate(1, 1);
  print(full_row);
  // A held cursor is left alone although the text would not fit, because the following print makes
  // the break itself. Breaking here too would risk an empty row.
  prewrap("held");
  EXPECT_EQ(page0().cursor_row, 1);
  EXPECT_EQ(page0().holding, 1);
}

TEST_F(PrintTest, LongTextWrapsAtTheRightEdge) {
  print(std::string(85, 'a') + "bc");
  EXPECT_EQ(row_text(0, 1), std::string(80, 'a'));
  EXPECT_EQ(row_trimmed(0, 2), "aaaaabc");
  EXPECT_EQ(rt_pos(0), 8);
}

TEST_F(PrintTest, CellsTakeThePageColours) {
  // Foreground 30 is 14 plus 16, and the 16 becomes the blink bit: 0x80 + background 1 * 16 + 14 =
  // 0x9E, followed by 0x59 for "Y".
  rt_color(30, 1, 0, 3);
  print("Y");
  EXPECT_EQ(cell(0, 1, 1), 0x9E59);
  // Background 9 is cut to its low three bits, giving 1, since the top attribute bit is used for
  // blinking. The attribute is then 0x18.
  rt_color(8, 9, 0, 3);
  EXPECT_EQ(page0().background, 1u);
  print("Z");
  EXPECT_EQ(cell(0, 1, 2), 0x185A);
}

// Stops lie at columns 1, 9, 17 and so on. A tab from a stop goes on to the next one, as 9 to 17
// shows, so a tab moves at least one column.
TEST_F(PrintTest, TabStopsEveryEightColumns) {
  struct Case {
    int col, col_after;
  } cases[] = {{1, 9}, {8, 9}, {9, 17}, {12, 17}, {72, 73}};
  for (const Case& c : cases) {
    locate(2, c.col);
    print("\t");
    EXPECT_EQ(rt_pos(0), c.col_after) << "tab from column " << c.col;
  }
  locate(3, 1);
  print("a\tb");
  EXPECT_EQ(row_trimmed(0, 3), "a       b");
}

// The stop after column 75 would be 81. The tab fills up to column 80 and holds there like text,
// so the wrap happens when "X" follows.
TEST_F(PrintTest, TabToTheRightEdgeHoldsOrWraps) {
  locate(1, 75);
  print("\t");
  EXPECT_EQ(page0().holding, 1);
  EXPECT_EQ(page0().cursor_col, 80);
  locate(1, 75);
  print("\tX");
  EXPECT_EQ(row_trimmed(0, 2), "X");
}

// From column 66 the next stop is 73, beyond the 70 columns. The tab has to be limited by the page
// width, not by the last multiple of eight.
TEST_F(PrintTest, TabEndsAtTheEdgeOfAWidthThatIsNotAMultipleOfEight) {
  rt_width_screen(70, 0, 1);
  ASSERT_EQ(columns(), 70);
  locate(1, 66);
  print("\t");
  EXPECT_EQ(page0().holding, 1);
  EXPECT_EQ(page0().cursor_col, 70);
  locate(1, 66);
  print("\tX");
  EXPECT_EQ(row_trimmed(0, 2), "X");
}

// Zones start at 1, 15, 29, 43 and 57. A zone from 71 would need columns up to 84, so it does not
// count, and a comma from 57 or later fills to column 80. Unlike a full row of text, this leaves
// the cursor there without holding it.
TEST_F(PrintTest, CommaAdvancesToFourteenColumnZones) {
  struct Case {
    int col, col_after;
  } cases[] = {{1, 15}, {2, 15}, {15, 29}, {44, 57}, {57, 80}, {60, 80}};
  for (const Case& c : cases) {
    locate(1, c.col);
    rt_print_comma();
    EXPECT_EQ(rt_pos(0), c.col_after) << "comma from column " << c.col;
    EXPECT_EQ(page0().holding, 0);
  }
}

TEST_F(PrintTest, CommaNearTheEdgeFillsToTheEndAndLeavesTheCursorThere) {
  locate(1, 1);
  print(std::string(59, '.'));
  rt_print_comma();
  // The 59 dots leave the cursor in column 60, and columns 60 to 80 take 21 spaces.
  EXPECT_EQ(row_text(0, 1), std::string(59, '.') + std::string(21, ' '));
  EXPECT_EQ(page0().cursor_col, 80);
  EXPECT_EQ(rt_csrlin(), 1);
  rt_print_comma();  // from the last column: the space fills it and holds
  EXPECT_EQ(page0().holding, 1);
  rt_print_comma();  // a comma while held only breaks the line
  EXPECT_EQ(page0().holding, 0);
  EXPECT_EQ(rt_csrlin(), 2);
  EXPECT_EQ(rt_pos(0), 1);
}

TEST_F(PrintTest, LineEndCodesBreakTheLine) {
  print("AB\rCD\nEF");
  EXPECT_EQ(row_trimmed(0, 1), "AB");
  EXPECT_EQ(row_trimmed(0, 2), "CD");
  EXPECT_EQ(row_trimmed(0, 3), "EF");
  // "G" is added to "EF" on row 3. The carriage return leads to row 4 and the line end to row 5,
  // so the two are not merged into one break.
  print("G\r", true);  // a carriage return and the line end: two breaks
  EXPECT_EQ(rt_csrlin(), 5);
}

// Right and left wrap to the neighbouring row, except at the ends of the view, where the cursor
// stays put. On row 25, outside the view, the codes move sideways within the row but not up, down
// or around its edges. Code 0x0b goes to the top left of the view.
TEST_F(PrintTest, CursorControlCodesMoveWithinTheView) {
  struct Case {
    int row, col;
    std::string codes;
    int row_after, col_after;
  } cases[] = {
      {5, 5, "\x1c", 5, 6},     {5, 80, "\x1c", 6, 1},  {24, 80, "\x1c", 24, 80}, {25, 79, "\x1c", 25, 80},
      {25, 80, "\x1c", 25, 80}, {5, 5, "\x1d", 5, 4},   {5, 1, "\x1d", 4, 80},    {1, 1, "\x1d", 1, 1},
      {25, 1, "\x1d", 25, 1},   {5, 5, "\x1e", 4, 5},   {1, 5, "\x1e", 1, 5},     {25, 5, "\x1e", 25, 5},
      {5, 5, "\x1f", 6, 5},     {24, 5, "\x1f", 24, 5}, {25, 5, "\x1f", 25, 5},   {9, 9, "\x0b", 1, 1},
  };
  for (const Case& c : cases) {
    locate(c.row, c.col);
    print(c.codes);
    EXPECT_EQ(page0().cursor_row, c.row_after)
        << "code " << int(c.codes[0]) << " at " << c.row << "," << c.col;
    EXPECT_EQ(page0().cursor_col, c.col_after)
        << "code " << int(c.codes[0]) << " at " << c.row << "," << c.col;
  }
  // Moving over cells must not write to them, so the page is still blank after all the cases.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(row_trimmed(0, row), "") << row;
}

TEST_F(PrintTest, FormFeedClearsTheScreen) {
  label_rows(25);
  locate(10, 10);
  // The clear covers row 25 as well, and the cursor goes home before "Z" is printed. A hexadecimal
  // escape takes in all hex digits that follow, so the letter after \x0c must not be one of A to
  // F.
  print("\x0cZ");
  EXPECT_EQ(row_trimmed(0, 1), "Z");
  EXPECT_EQ(row_trimmed(0, 2), "");
  EXPECT_EQ(row_trimmed(0, 25), "");
}

TEST_F(PrintTest, BellPausesAQuarterSecondAndPrintsNothing) {
  FakeClock clock;
  print("a\x07");
  // The pause is recorded by the fake clock in milliseconds, so the test does not wait for it.
  EXPECT_EQ(clock.sleeps, std::vector<int>{250});
  EXPECT_EQ(row_trimmed(0, 1), "a");
  EXPECT_EQ(rt_pos(0), 2);
}

// With the switch on, the codes are stored as characters with the normal attribute and advance the
// cursor by one column, with no line break, tab or movement.
TEST_F(PrintTest, ControlCodesAsGlyphsWhenSwitchedOn) {
  screen.controls_as_glyphs = true;
  print("\r\t\x1c");
  EXPECT_EQ(cell(0, 1, 1), 0x070D);
  EXPECT_EQ(cell(0, 1, 2), 0x0709);
  EXPECT_EQ(cell(0, 1, 3), 0x071C);
  EXPECT_EQ(rt_pos(0), 4);
}

TEST_F(PrintTest, LineEndOnTheViewBottomScrollsTheViewAndLeavesRow25) {
  label_rows(25);
  rt_color(14, 1, 0, 3);
  locate(24, 1);
  print("", true);
  EXPECT_EQ(row_trimmed(0, 1), "row 2");
  EXPECT_EQ(row_trimmed(0, 23), "row 24");
  EXPECT_EQ(row_trimmed(0, 24), "");
  // The row that scrolls in is filled with spaces in the current colours, 14 on 1. Row 25 keeps
  // its old attribute 0x07, which shows that it was not rewritten.
  EXPECT_EQ(cell(0, 24, 1), 0x1E20);
  EXPECT_EQ(row_trimmed(0, 25), "row 25");
  EXPECT_EQ(cell(0, 25, 1), 0x0772);
  EXPECT_EQ(rt_csrlin(), 24);
}

// Row 25 lies below the view, so there is no row to move down to. The view scrolls to make room
// and the cursor enters it at its bottom row.
TEST_F(PrintTest, LineEndOnRow25ScrollsRows1To24AndMovesToRow24) {
  label_rows(25);
  locate(25, 1);
  print("", true);
  EXPECT_EQ(row_trimmed(0, 1), "row 2");
  EXPECT_EQ(row_trimmed(0, 24), "");
  EXPECT_EQ(row_trimmed(0, 25), "row 25");
  EXPECT_EQ(rt_csrlin(), 24);
  EXPECT_EQ(rt_pos(0), 1);
}

TEST_F(PrintTest, ScrollingStaysInsideAViewPrintArea) {
  label_rows(25);
  rt_view_print(5, 10, 1);
  // "row 10" takes columns 1 to 6, so "a" in column 8 leaves one space between them. The line feed
  // then moves this row up to row 9.
  locate(10, 8);
  print("a\nb");
  EXPECT_EQ(row_trimmed(0, 4), "row 4");
  EXPECT_EQ(row_trimmed(0, 5), "row 6");
  EXPECT_EQ(row_trimmed(0, 8), "row 9");
  EXPECT_EQ(row_trimmed(0, 9), "row 10 a");
  EXPECT_EQ(row_trimmed(0, 10), "b");
  EXPECT_EQ(row_trimmed(0, 11), "row 11");
  EXPECT_EQ(row_trimmed(0, 25), "row 25");
}

// With top equal to bottom there are no rows to move up, so the scroll must come down to blanking
// the row without touching its neighbours.
TEST_F(PrintTest, OneRowViewScrollsByClearingThatRow) {
  label_rows(25);
  rt_view_print(7, 7, 1);
  print("first", true);
  EXPECT_EQ(row_trimmed(0, 7), "");
  EXPECT_EQ(row_trimmed(0, 6), "row 6");
  EXPECT_EQ(row_trimmed(0, 8), "row 8");
  print("second");
  EXPECT_EQ(row_trimmed(0, 7), "second");
}

TEST_F(PrintTest, FortyColumnScreenWrapsAtColumn40) {
  rt_width_screen(40, 0, 1);
  ASSERT_EQ(columns(), 40);
  EXPECT_EQ(page0().font, 17);
  print(std::string(45, 'm'));
  EXPECT_EQ(row_text(0, 1), std::string(40, 'm'));
  EXPECT_EQ(row_trimmed(0, 2), "mmmmm");
}

// The cursor fields are 16-bit and a text image may be 32,767 cells wide or
// high: at that edge PRINT wraps and scrolls as on any page.
constexpr int largest_side = 32767;

TEST_F(PrintTest, TheWidestImageWrapsAtItsLastColumn) {
  ASSERT_LT(write_to_new_text_image(largest_side, 3), -1);
  // The "z" falls on column 32767, the highest value a signed 16-bit column can hold. The wrap has
  // to come before the column is increased, or the number would overflow.
  print(std::string(largest_side - 1, 'a') + "zbc");
  EXPECT_EQ(write_page_text(1, largest_side - 1, 2), "az");
  EXPECT_EQ(write_page_text(2, 1, 3), "bc ");
  EXPECT_EQ(rt_pos(0), 3);
  EXPECT_EQ(rt_csrlin(), 2);

  locate(1, 1);
  print(std::string(largest_side, 'h'));  // fills the row and holds there
  EXPECT_EQ(write_image().holding, 1);
  EXPECT_EQ(write_image().cursor_col, largest_side);
  EXPECT_EQ(rt_pos(0), 1);
  EXPECT_EQ(rt_csrlin(), 2);
}

// From column 32764 the next tab stop would be 32769, which does not fit in 16 bits. The target
// must be worked out in a wider type and limited to the edge before it is stored.
TEST_F(PrintTest, CodesThatMoveRightOnTheWidestImageLeaveItsLastColumn) {
  ASSERT_LT(write_to_new_text_image(largest_side, 3), -1);
  struct Case {
    int col;
    std::string codes;
    int row_after, col_after;
  } const cases[] = {
      {largest_side, "\x1c", 2, 1},      // cursor right from the last column
      {largest_side - 3, "\tX", 2, 2},   // a tab that reaches the edge, then a character
      {largest_side, "XY", 2, 2},        // a character in the last column, then one more
  };
  for (const Case& c : cases) {
    locate(1, c.col);
    print(c.codes);
    EXPECT_EQ(write_image().cursor_row, c.row_after) << "from column " << c.col;
    EXPECT_EQ(write_image().cursor_col, c.col_after) << "from column " << c.col;
  }
  // Column 32761 is itself a zone start (14 * 2340 + 1), and the next one would be 32775. The
  // comma therefore fills the remaining seven columns.
  locate(1, largest_side - 6);
  rt_print_comma();  // past the last zone: fills to the edge
  EXPECT_EQ(write_image().cursor_col, largest_side);
  rt_print_comma();  // from the last column: the space fills it and holds
  EXPECT_EQ(write_image().cursor_col, largest_side);
  EXPECT_EQ(write_image().holding, 1);
}

TEST_F(PrintTest, TheTallestImageScrollsFromItsLastRow) {
  ASSERT_LT(write_to_new_text_image(4, largest_side), -1);
  ASSERT_EQ(write_image().view_bottom, largest_side - 1);
  // The first line end is given on the last row, below the view, so the view scrolls and the
  // cursor enters it at row 32766. The second one scrolls "two" up to row 32765 and leaves the
  // bottom row blank.
  locate(largest_side, 1);
  print("one", true);
  print("two", true);
  EXPECT_EQ(write_page_text(largest_side, 1, 3), "one");  // the last row stays outside the view
  EXPECT_EQ(write_page_text(largest_side - 2, 1, 3), "two");
  EXPECT_EQ(write_page_text(largest_side - 1, 1, 3), "   ");
  EXPECT_EQ(rt_csrlin(), largest_side - 1);
  EXPECT_EQ(rt_pos(0), 1);
}

}  // namespace
