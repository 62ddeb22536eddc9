#pragma once
// The game as a reader would take it down: what has appeared on the screen
// since the program last waited for the player, written when it starts to
// wait again. Never the clock or the echo of typing, never a screen that
// only repeats what was given before: the title box once, a location's
// compass and text once per visit, each reply once. The plain front end
// writes it to standard output; --transcript appends it to a file, with
// every front end.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/transcript/page_text.h"

enum class PlayerWait { command, key };

class TranscriptSink {
 public:
  virtual ~TranscriptSink() = default;
  // Game text: whole lines, each ending in '\n', or the prompt "> ".
  virtual void text(const std::string& utf8) = 0;
  // The command entered at the last prompt, as the game echoed it.
  virtual void command(const std::string&) {}
  // The program has started to wait for the player.
  virtual void waiting(PlayerWait) {}
  // A sink for a listener (the plain stream, the page's log) takes the text
  // as words rather than as the screen's rows: drawings left out or said
  // in words, and a cue of the front end's own at a wait that brought
  // nothing new. A file keeps the rows as the screen shows them.
  virtual bool spoken() const { return false; }
  // Whether the front end's own notes (answers to its commands, dialogs)
  // and the lines the player gave the front end come here too, in the same
  // stream: they do for a player who reads along, not for a record of the
  // game (the transcript file).
  virtual bool takes_notes() const { return true; }
};

// Before the worker threads start. The first sink also installs the hooks
// (keyboard polls and page clears, both on the program thread), so the
// sinks are called on the program thread, in order.
void add_transcript_sink(TranscriptSink* sink);

// Text of a front end's own (answers to its commands, dialogs), in the
// same stream as the game's text, for the sinks that take notes.
void transcript_note(const std::string& utf8);
// A line the player entered that went to the front end, not to the game
// (the plain stream's own commands), for the sinks that take notes and
// record commands.
void transcript_command(const std::string& utf8);

// The countdown as the screen shows it: "  28:41.532" is 28 minutes 41.
// Past the deadline it runs negative, and a field too narrow for its value
// carries the overflow mark: " -4:%-42.600".
struct ShownClock {
  int minutes = 0, seconds = 0;
  int64_t at_ms = 0;  // clock_ms when it was read
};
// Where the countdown is printed: row 2 from column 32 (0-based here).
// Each pass of the command input prints it over whatever the row then
// holds, which after a long command's echo has scrolled the screen is a
// row of the game's text; a reply printed below it can scroll it up once
// more, to the top row, before the screen is cleared.
inline constexpr int clock_row = 1;
inline constexpr int clock_column = 31;
// A reading as the countdown prints it (" ###:##.###": a space, the minutes
// right-aligned in three places, a colon, the seconds in two places and
// three decimals; a field too narrow for its value is "%" and all of it) at
// the start of `text`. Its length in characters, 0 when there is none.
size_t read_clock_reading(std::string_view text, ShownClock& clock);
// The clock where the countdown stands in a row of the page (`page_row` 0
// or 1): its columns [first, end). False when the row has none there.
bool clock_in_row(const std::string& row, int page_row, ShownClock& clock, int& first, int& end);
// A row that is nothing but a clock reading (leading blanks aside).
bool parse_clock_row(const std::string& row, ShownClock& clock);
// The clock as last seen by the program thread, at a wait or before a
// clear; false before any.
bool last_shown_clock(ShownClock& clock);
// The time left, as "28:41 left", for a player who asks (any thread but the
// program thread; it may wait a few milliseconds for the clock to be whole).
std::string time_left_text();

// What a screen adds to the transcript, decided from the pages alone: the
// bookkeeping behind the hooks, kept apart so that tests can feed it pages.
//
// The book follows the page between looks: the clock's cells are blanked
// wherever it stands, and a page that scrolled (a long command's echo, a
// reply below it) or came back from a scroll (the command input restores
// its saved screen on every pass) is matched row for row against the last
// look, so that what was given stays given wherever it has moved.
class TranscriptBook {
 public:
  struct Output {
    std::string text;     // the rows as the screen shows them, and "> " after a command input's lines
    std::string spoken;   // the same as words (see spoken_text.h), with the cue at a silent key wait
    bool has_command = false;
    std::string command;  // read from the echo at the previous prompt
  };
  // The page is about to be cleared: the rows nobody has seen yet.
  Output page_cleared(const PageText& page);
  // The program began to wait for the player on this page.
  Output wait_began(const PageText& page, PlayerWait kind);
  // A key was read at the command input: the echo as the page shows it
  // now is the command so far (it may run over several rows).
  void key_read(const PageText& page);

 private:
  // A row as the book keeps it: the clock's cells blank in its text, and
  // which columns those were (none when first == end).
  struct Row {
    std::string text;
    int hidden_first = 0, hidden_end = 0;
    bool words = false;  // a letter or a digit in it (or the prompt): more than a rule or a frame
  };
  static bool same_row(const Row& a, const Row& b);

  const std::vector<Row>& look(const PageText& page);
  int aligned_top(const std::vector<Row>& rows) const;
  int logical_of(int page_row) const;
  int page_row_of(int logical) const;
  Row& given_at(int page_row);
  void give_all(const std::vector<Row>& rows);
  void forget_screen();
  int echo_end(const PageText& page, int prompt) const;
  void read_echo(const std::vector<Row>& rows, int prompt, int last);
  void take_command(const std::vector<Row>& rows, Output& out);
  void render(Output& out, const std::vector<Row>& rows, const std::vector<bool>& chosen);
  std::vector<bool> new_rows(const std::vector<Row>& rows);
  std::vector<bool> new_rows_of_command_screen(const std::vector<Row>& rows);

  // The last of the rows a line end scrolls (all but the bottom one).
  int view_last_ = -1;
  int columns_ = 0;
  // Rows of the scrolling part of the screen since it was last cleared,
  // numbered from the first one seen (rows that went off the top are kept
  // for a while, since a restored screen brings them back): as the last
  // look found them, and as they were given.
  std::vector<Row> seen_, given_;
  std::vector<Row> page_rows_;    // the page at the last look
  std::vector<std::string> texts_;  // the rows' texts for rendering, kept to save allocations
  int top_ = 0;                   // the number of the page's first scrolling row
  std::vector<Row> given_fixed_;  // rows that never scroll, by their place on the page
  std::vector<Row> last_main_;    // the last command-input screen, its prompt row blank
  std::vector<bool> stable_;      // the row read the same at every command input so far
  int main_screens_ = 0;
  bool input_began_ = false;  // a command input began on this screen
  int prompt_ = -1;     // the row (numbered as seen_) of the prompt whose command is still to be read
  int echo_last_ = -1;  // the last row of its echo
  std::string echo_;    // the echo as last read
  // What stood after "> " on the prompt's row at that read, leading
  // blanks kept (trailing ones are never seen).
  std::string echo_beside_;
};
