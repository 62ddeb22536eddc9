// The transcript's book fed pages as the game draws them: what each wait or
// clear adds, the command read from its echo, the clock never.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/transcript/spoken_text.h"
#include "frontends/transcript/transcript.h"

namespace {

constexpr int page_rows = 25;

// A page of 80 columns with `rows` from the top (1-based row numbers in the
// comments below follow the screen's own) and the cursor on `cursor_row`
// (0-based, as PageText has it).
PageText page_of(std::vector<std::string> rows, int cursor_row) {
  PageText page;
  rows.resize(page_rows);
  page.rows = std::move(rows);
  page.cursor_row = cursor_row;
  page.columns = 80;
  return page;
}

// The entranceway as the game draws it before a command: the clock on row
// 2, the compass, the location's text and the prompt on row 20.
std::vector<std::string> entranceway(const std::string& clock, const std::string& prompt_row) {
  std::vector<std::string> rows(page_rows);
  rows[1] = clock;
  rows[3] = "                       ________________________________";
  rows[4] = "                      /Sleuthmoor                      \\";
  rows[5] = "                      /Written by: Penwright           \\";
  rows[6] = "                      /________________________________\\";
  rows[8] = "                                 Episode Seventeen:";
  rows[9] = "                              Greyfallow";
  rows[11] = "*---------------------------------*   +   *------------------------------------*";
  rows[12] = "                                      S";
  rows[14] = "If you are stuck just type HELP.";
  rows[16] = "You stand at the entranceway of the park. Behind you the traffic crawls,";
  rows[17] = "and the stink of exhaust and the blare of horns follow you past the";
  rows[18] = "gates. So much for a park being a place to get away from the city.";
  rows[19] = prompt_row;
  return rows;
}

// The clock where the countdown prints it: row 2, from column 32.
std::string clock_row(const std::string& reading) { return std::string(clock_column, ' ') + reading; }

TEST(TranscriptClock, TheClockIsKnownInEveryFormItTakesAndOnlyInItsPlace) {
  const std::string title_rule = std::string(23, ' ') + std::string(32, '_');
  const struct {
    std::string row;
    int page_row;
    bool clock;
    int minutes, seconds, end;
  } cases[] = {
      {clock_row("  29:59.532"), 1, true, 29, 59, 42},
      {clock_row("   0: 0.412"), 1, true, 0, 0, 42},
      {clock_row("  -4:%-42.600"), 1, true, -4, -42, 44},    // past the deadline, the seconds' field overflowing
      {clock_row("  -0:-0.300"), 1, true, 0, 0, 42},
      {clock_row(" %-1000:%-12.000"), 1, true, -1000, -12, 47},  // both fields overflowing
      {clock_row("  12:60.000"), 1, true, 12, 60, 42},
      // Printed over a row of the game's text that a long command's echo
      // scrolled up, and carried to the top row by a further scroll.
      {title_rule.substr(0, 31) + "  29:31.299" + title_rule.substr(42), 1, true, 29, 31, 42},
      {title_rule.substr(0, 31) + "  29:31.299" + title_rule.substr(42), 0, true, 29, 31, 42},
      // Not the clock: in another row, in other columns, or not its shape.
      {clock_row("  29:59.532"), 2, false, 0, 0, 0},
      {"  29:59.532", 1, false, 0, 0, 0},
      {std::string(30, ' ') + "  29:59.532", 1, false, 0, 0, 0},
      {clock_row("29:59.532"), 1, false, 0, 0, 0},
      {clock_row(" 29:59.532"), 1, false, 0, 0, 0},
      {clock_row("  29:59.53"), 1, false, 0, 0, 0},
      {clock_row("  29:59."), 1, false, 0, 0, 0},
      {clock_row("  29:5.9532"), 1, false, 0, 0, 0},
      {clock_row("  29:59.-53"), 1, false, 0, 0, 0},
      {clock_row("Time: 12.5"), 1, false, 0, 0, 0},
      {"", 1, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ShownClock clock;
    int first = -1, end = -1;
    ASSERT_EQ(clock_in_row(c.row, c.page_row, clock, first, end), c.clock);
    if (!c.clock) continue;
    EXPECT_EQ(clock.minutes, c.minutes);
    EXPECT_EQ(clock.seconds, c.seconds);
    EXPECT_EQ(first, clock_column);
    EXPECT_EQ(end, c.end);
  }
  // A row that is a reading and nothing else, wherever it stands (what a
  // stream must never hold).
  ShownClock clock;
  EXPECT_FALSE(parse_clock_row("29:59.532", clock));
  EXPECT_TRUE(parse_clock_row("  -4:%-42.600", clock));
  EXPECT_TRUE(parse_clock_row(clock_row("  29:59.532"), clock));
  EXPECT_FALSE(parse_clock_row("  29:59.532 left", clock));
}

// A row of the page that holds the clock and text: the clock's cells are
// left out, and the rest of the row is the game's.
TEST(TranscriptBookTest, TheClockIsLeftOutOfARowItSharesAndNumbersElsewhereStay) {
  TranscriptBook book;
  std::vector<std::string> rows(page_rows);
  rows[1] = "The hour: 12:30.500" + std::string(12, ' ') + "  29:31.299 and the rest of the row";
  rows[3] = "Elsewhere a reading stays:  28:41.532";
  const TranscriptBook::Output out = book.wait_began(page_of(rows, 5), PlayerWait::key);
  EXPECT_EQ(out.text, "The hour: 12:30.500" + std::string(23, ' ') + " and the rest of the row\n\n" + rows[3] + "\n");
}

// The time runs out while a reply waits for its key: the next command
// screen is drawn with the clock past zero, and its first pass goes to the
// ending at once. The stream goes from the reply to the ending, with no
// clock, no second copy of the location and no prompt that was never given.
TEST(TranscriptBookTest, TheTimeRunningOutOnAReplyGoesStraightToTheEnding) {
  TranscriptBook book;
  std::vector<std::string> rows = entranceway(clock_row("  29:50.100"), ">");
  const TranscriptBook::Output first = book.wait_began(page_of(rows, 20), PlayerWait::command);
  EXPECT_NE(first.text.find("You stand at the entranceway"), std::string::npos);
  EXPECT_EQ(first.spoken.substr(first.spoken.size() - 2), "> ");

  rows[19] = "> LOOK";
  book.key_read(page_of(rows, 20));
  rows[20] = "SOUTH";
  rows[22] = "PRESS ANY KEY...";
  const TranscriptBook::Output reply = book.wait_began(page_of(rows, 23), PlayerWait::key);
  EXPECT_TRUE(reply.has_command);
  EXPECT_EQ(reply.command, "LOOK");
  EXPECT_EQ(reply.text, "SOUTH\n\nPRESS ANY KEY...\n");
  EXPECT_EQ(reply.spoken, "SOUTH\n\nPRESS ANY KEY...\n") << "a reply that asks for its key needs no cue";
  EXPECT_EQ(book.page_cleared(page_of(rows, 23)).text, "");

  // The next screen, its clock past zero, cleared before any wait.
  const TranscriptBook::Output late = book.page_cleared(page_of(entranceway(clock_row("  -4:%-42.600"), ">"), 1));
  EXPECT_EQ(late.text, "");
  EXPECT_EQ(late.spoken, "");
  EXPECT_FALSE(late.has_command);

  std::vector<std::string> ending(page_rows);
  ending[0] = "Time has run out. You wander on through the dark, lost, and you always";
  ending[24] = "Press any key to continue";
  const TranscriptBook::Output end = book.wait_began(page_of(ending, 24), PlayerWait::key);
  EXPECT_EQ(end.text, ending[0] + "\n\n" + ending[24] + "\n");
}

// A command too long to stand beside the prompt moves to the next row and
// wraps; once the page's bottom is reached it scrolls the page, prompt and
// all, and the clock is then printed over whatever row moved up to its
// place. The whole command is read from the echo, and none of it, nor the
// rows it moved, nor the clock, is taken for the game's text.
TEST(TranscriptBookTest, ALongCommandIsReadWholeFromItsWrappedAndScrolledEcho) {
  const std::string row_a = "LOOK AT THE TREES LOOK AT THE TREES LOOK AT THE TREES LOOK AT THE TREES LOOK AT";
  const std::string row_b = "THE TREES LOOK AT THE TREES LOOK AT THE TREES LOOK AT THE TREES LOOK AT THE TREE";
  const std::string command = row_a + " " + row_b + "S";
  for (int scrolled : {0, 2}) {
    SCOPED_TRACE(scrolled);
    TranscriptBook book;
    std::vector<std::string> rows = entranceway(clock_row("  29:50.100"), ">");
    book.wait_began(page_of(rows, 20), PlayerWait::command);
    // The echo as the last key (Enter) finds it: the prompt's row empty,
    // the command on the rows below it, the cursor after it.
    rows[20] = row_a;
    rows[21] = row_b;
    rows[22] = "S";
    rows.erase(rows.begin(), rows.begin() + scrolled);
    rows.resize(page_rows);
    book.key_read(page_of(rows, 23 - scrolled));
    // The same pass prints the clock after it has read the key, over the
    // row that moved up to its place.
    if (scrolled == 0) {
      rows[1] = clock_row("  29:49.900");
    } else {
      rows[1].resize(80, ' ');
      rows[1].replace(clock_column, 11, "  29:49.900");
    }
    // The game does not know it, and draws its screen again.
    const TranscriptBook::Output cleared = book.page_cleared(page_of(rows, 23 - scrolled));
    EXPECT_TRUE(cleared.has_command);
    EXPECT_EQ(cleared.command, command);
    EXPECT_EQ(cleared.text, "") << "the echo is not the game's text, nor the rows it moved";
    const TranscriptBook::Output again =
        book.wait_began(page_of(entranceway(clock_row("  29:40.100"), ">"), 20), PlayerWait::command);
    EXPECT_EQ(again.text, "> ");
  }
}

// The pass that shows the last key is cut short by a clear (the time ran
// out) after the book read the key before it. When the echo as read ended
// in blanks, which a row's text does not show, the last key can still move
// the whole echo below the prompt, or start a row of its own: either way
// it is the command, not the game's text.
TEST(TranscriptBookTest, AnEchoEndingInBlanksMovedOnByTheLastKeyIsStillTheCommand) {
  const struct {
    const char* name;
    std::vector<std::string> echo_read, echo_shown;  // from the prompt's row down
    std::string command;
  } cases[] = {
      {"moved below the prompt", {"> LOOK"}, {">", "LOOK" + std::string(74, ' ') + "X"}, "LOOK" + std::string(74, ' ') + "X"},
      {"moved below a blank echo", {">"}, {">", std::string(78, ' ') + "X"}, "X"},
      {"a row of its own", {">", "LOOK"}, {">", "LOOK", "X"}, "LOOK" + std::string(76, ' ') + "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TranscriptBook book;
    std::vector<std::string> rows = entranceway(clock_row("  29:50.100"), ">");
    book.wait_began(page_of(rows, 20), PlayerWait::command);
    for (size_t i = 0; i < c.echo_read.size(); ++i) rows[19 + i] = c.echo_read[i];
    book.key_read(page_of(rows, 19 + static_cast<int>(c.echo_read.size())));
    for (size_t i = 0; i < c.echo_shown.size(); ++i) rows[19 + i] = c.echo_shown[i];
    const TranscriptBook::Output cleared = book.page_cleared(page_of(rows, 19 + static_cast<int>(c.echo_shown.size())));
    EXPECT_EQ(cleared.command, c.command);
    EXPECT_EQ(cleared.text, "") << "the echo is not the game's text";
  }
}

// Right after the introduction the game clears the screen and waits for a
// key: a listener hears the cue, the screen's rows (for a file) stay empty.
TEST(TranscriptBookTest, AKeyWaitWithNothingAskingForAKeyGetsTheCueInWordsOnly) {
  TranscriptBook book;
  const TranscriptBook::Output empty = book.wait_began(page_of({}, 2), PlayerWait::key);
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(empty.spoken, key_wait_cue);

  std::vector<std::string> ending(page_rows);
  ending[0] = "Stay Tuned...for another thrilling case of...";
  ending[2] = "Sleuthmoor Episode 17: Greyfallow";
  const TranscriptBook::Output last = book.wait_began(page_of(ending, 4), PlayerWait::key);
  EXPECT_EQ(last.text, ending[0] + "\n\n" + ending[2] + "\n");
  EXPECT_EQ(last.spoken, last.text + key_wait_cue);
  EXPECT_EQ(book.wait_began(page_of(ending, 4), PlayerWait::key).spoken, key_wait_cue) << "nothing new, again";
}

}  // namespace
