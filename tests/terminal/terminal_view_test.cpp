// The terminal's view of the display page: what is written again after a
// change, colours, the cursor, message box layout and answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/terminal/terminal_view.h"
#include "runtime/core/message_box.h"

namespace {

// A cell has its colours in the high byte and its character in the low one: 0x0720 is a space
// (0x20) in light grey on black (0x07).
std::vector<uint16_t> blank_page(int width = 80, int height = 25) {
  return std::vector<uint16_t>(static_cast<size_t>(width * height), 0x0720);
}

// The frame remembers what it last returned. With nothing remembered, all 80 * 25 = 2000 cells are
// due; the same page again gives none.
TEST(TerminalFrameTest, FirstPassWritesEveryCellThenNothingWhileUnchanged) {
  TerminalFrame frame;
  std::vector<uint16_t> page = blank_page();
  EXPECT_EQ(frame.changes(page, 80, 25, false).size(), 2000u);
  EXPECT_TRUE(frame.changes(page, 80, 25, false).empty());
  // No blinking cell: the phase alone changes nothing.
  EXPECT_TRUE(frame.changes(page, 80, 25, true).empty());
}

TEST(TerminalFrameTest, OnlyTheChangedCellsAreWritten) {
  TerminalFrame frame;
  std::vector<uint16_t> page = blank_page();
  // The result is dropped on purpose: this call only makes the frame remember the blank page, so
  // that the next one returns differences alone.
  frame.changes(page, 80, 25, false);
  page[1 * 80 + 32] = 0x0732;  // '2' at row 2, column 33
  page[24 * 80 + 79] = 0x1E41;
  // Updates come in page order with row and column counted from 0: index 1 * 80 + 32 is row 1,
  // column 32. 0x1E41 splits into colours 0x1E and character 0x41, 'A'.
  const std::vector<CellUpdate> expected = {{1, 32, '2', 0x07, false}, {24, 79, 'A', 0x1E, false}};
  EXPECT_EQ(frame.changes(page, 80, 25, false), expected);
  EXPECT_TRUE(frame.changes(page, 80, 25, false).empty());
}

// The top bit of the colour byte (0x80) marks a blinking cell, and the last argument of changes()
// is the phase in which such cells are hidden. The update keeps the character and colours and only
// sets its last field, so each change of phase returns the cell once.
TEST(TerminalFrameTest, BlinkingCellsFollowThePhase) {
  TerminalFrame frame;
  std::vector<uint16_t> page = blank_page();
  page[5] = 0x8758;  // 'X', light grey, blinking
  frame.changes(page, 80, 25, false);
  const std::vector<CellUpdate> hidden = {{0, 5, 'X', 0x87, true}};
  EXPECT_EQ(frame.changes(page, 80, 25, true), hidden);
  EXPECT_TRUE(frame.changes(page, 80, 25, true).empty());
  const std::vector<CellUpdate> shown = {{0, 5, 'X', 0x87, false}};
  EXPECT_EQ(frame.changes(page, 80, 25, false), shown);
}

// A new size counts as a new page, so all 80 * 50 = 4000 cells are due. In the last call the page
// holds 2000 cells but claims 4000, and the result is empty instead of a read past its end.
TEST(TerminalFrameTest, InvalidationOrANewPageSizeWritesEverything) {
  TerminalFrame frame;
  std::vector<uint16_t> page = blank_page();
  frame.changes(page, 80, 25, false);
  frame.invalidate();
  EXPECT_EQ(frame.changes(page, 80, 25, false).size(), 2000u);
  std::vector<uint16_t> tall = blank_page(80, 50);
  EXPECT_EQ(frame.changes(tall, 80, 50, false).size(), 4000u);
  // A page smaller than it claims is not read.
  EXPECT_TRUE(frame.changes(page, 80, 50, false).empty());
}

// A new frame has no cursor yet, so the first one is always reported, and hiding it later counts
// as a change like any move.
TEST(TerminalFrameTest, CursorIsReportedOnlyWhenItChanges) {
  TerminalFrame frame;
  const CursorView at{true, 3, 4, false};
  EXPECT_TRUE(frame.cursor_changed(at));
  EXPECT_FALSE(frame.cursor_changed(at));
  EXPECT_TRUE(frame.cursor_changed({true, 3, 5, false}));
  EXPECT_TRUE(frame.cursor_changed({false, -1, -1, false}));
  // A full redraw forgets where the cursor was put.
  frame.changes(blank_page(), 80, 25, false);
  EXPECT_TRUE(frame.cursor_changed({false, -1, -1, false}));
}

TEST(TerminalCursorTest, PlacedAsFrameProductionPlacesIt) {
  // Column and row come in counted from 1 and go out as row, then column, counted from 0: column
  // 10, row 3 becomes 2, 9. Holding 2 in column 80 puts the cursor at the start of the next row,
  // unless the row is the last of the 25. A hidden cursor has -1 for both, so all hidden ones
  // compare equal.
  const struct {
    const char* name;
    int32_t col, row;
    uint8_t visible, holding, start, stop;
    CursorView expected;
  } cases[] = {
      {"default shape", 10, 3, 1, 0, 4, 4, {true, 2, 9, false}},
      {"hidden", 10, 3, 0, 0, 4, 4, {false, -1, -1, false}},
      {"stop 0 hides", 10, 3, 1, 0, 5, 0, {false, -1, -1, false}},
      {"block", 1, 1, 1, 0, 0, 31, {true, 0, 0, true}},
      {"holding at the right edge", 80, 5, 1, 2, 4, 4, {true, 5, 0, false}},
      {"holding on the last row stays", 80, 25, 1, 2, 4, 4, {true, 24, 79, false}},
      {"holding 1 stays", 80, 5, 1, 1, 4, 4, {true, 4, 79, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cursor_view(c.col, c.row, c.visible, c.holding, c.start, c.stop, 25), c.expected) << c.name;
}

// The PC and the terminal number colours with the red and blue bits swapped: 1 becomes 4, and 6
// (binary 110) becomes 3 (011). Brightness adds 8 when there are sixteen colours, so 14 becomes
// 11; with eight it becomes the flag, giving 3 and true. Dark grey (8) is the exception and turns
// into plain 7. Only the low four bits are the text colour, so 0x1E gives the same as 14.
TEST(TerminalColourTest, SixteenColoursOrTheNearestOfEight) {
  const struct {
    uint8_t text;
    TerminalColour sixteen, eight;
  } cases[] = {
      {0, {0, false}, {0, false}},    {1, {4, false}, {4, false}},    {4, {1, false}, {1, false}},
      {6, {3, false}, {3, false}},    {7, {7, false}, {7, false}},    {8, {8, false}, {7, false}},
      {9, {12, false}, {4, true}},    {14, {11, false}, {3, true}},   {15, {15, false}, {7, true}},
      {0x1E, {11, false}, {3, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foreground_colour(c.text, 16), c.sixteen) << int(c.text);
    EXPECT_EQ(foreground_colour(c.text, 256), c.sixteen) << int(c.text);
    EXPECT_EQ(foreground_colour(c.text, 8), c.eight) << int(c.text);
  }
  EXPECT_EQ(background_colour(1), 4);
  EXPECT_EQ(background_colour(6), 3);
  // 9 & 7 is 1, which gives the same 4 as the first check.
  EXPECT_EQ(background_colour(9), 4);  // only three bits are a background
}

// The box is sized by its longest line: 26 characters plus 4 make the width of 30, and three lines
// plus 4 rows make the height of 7.
TEST(TerminalBoxTest, TheErrorDialogKeepsItsLinesAndOffersYesAndNo) {
  const BoxLayout box = layout_message_box("Line: 120 (in main module)\nIllegal function call\nContinue?",
                                           "Unhandled Error #5", box_yes_no | box_system_modal, 76);
  EXPECT_EQ(box.caption, "Unhandled Error #5");
  const std::vector<std::string> lines = {"Line: 120 (in main module)", "Illegal function call", "Continue?"};
  EXPECT_EQ(box.lines, lines);
  EXPECT_EQ(box.buttons, "[Y]es   [N]o");
  EXPECT_EQ(box.width, 30);
  EXPECT_EQ(box.height, 7);
}

// A limit of 24 leaves 20 characters for text. "one two three four" has 18, and " five" would make
// it 23, so the line breaks there. A word longer than a line starts on a line of its own and is
// cut: 30 letters become 20 and 10.
TEST(TerminalBoxTest, LongTextIsWrappedInsideTheLimit) {
  const std::string text(30, 'x');
  const BoxLayout box = layout_message_box("one two three four five six seven eight nine ten " + text, "Alert",
                                           box_ok, 24);
  EXPECT_EQ(box.buttons, "[ OK ]");
  for (const std::string& line : box.lines) EXPECT_LE(line.size(), 20u) << line;
  EXPECT_EQ(box.lines.front(), "one two three four");
  EXPECT_EQ(box.lines.back(), std::string(10, 'x'));
  EXPECT_LE(box.width, 24);
}

// 0 means that the key does not answer the box, which stays open. Escape (27) and Ctrl+C (3) pick
// No where there is one and OK otherwise; space and 'o' answer only the OK box.
TEST(TerminalBoxTest, AnswersByKey) {
  const unsigned yes_no = box_yes_no | box_system_modal;
  const struct {
    uint32_t key;
    int yes_no, ok;
  } cases[] = {
      {'y', button_yes, 0},      {'Y', button_yes, 0},     {13, button_yes, button_ok}, {'n', button_no, 0},
      {'N', button_no, 0},       {27, button_no, button_ok}, {3, button_no, button_ok},  {' ', 0, button_ok},
      {'x', 0, 0},               {'o', 0, button_ok},
  };
  // Both styles also carry box_system_modal, so the set of buttons has to be found among combined
  // bits and not by comparing the whole style.
  for (const auto& c : cases) {
    EXPECT_EQ(message_box_answer(c.key, yes_no), c.yes_no) << c.key;
    EXPECT_EQ(message_box_answer(c.key, box_ok | box_system_modal), c.ok) << c.key;
  }
}

// Both sizes have to appear as width x height; the wording around them is free.
TEST(TerminalNoticeTest, SaysWhatSizeIsNeeded) {
  const std::string notice = too_small_notice(60, 20, 80, 25);
  EXPECT_NE(notice.find("60x20"), std::string::npos) << notice;
  EXPECT_NE(notice.find("80x25"), std::string::npos) << notice;
}

}  // namespace
