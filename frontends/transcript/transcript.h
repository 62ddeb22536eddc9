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
};

// Before the worker threads start. The first sink also installs the hooks
// (keyboard polls and page clears, both on the program thread), so the
// sinks are called on the program thread, in order.
void add_transcript_sink(TranscriptSink* sink);

// Text of a front end's own (answers to its commands, dialogs) for every
// sink, in the same stream as the game's text.
void transcript_note(const std::string& utf8);
// A line the player entered that went to the front end, not to the game
// (the plain stream's own commands), for the sinks that record commands.
void transcript_command(const std::string& utf8);

// The countdown as the screen shows it: "  28:41.532" is 28 minutes 41.
// Past the deadline it runs negative, and a field too narrow for its value
// carries the overflow mark: " -4:%-42.600".
struct ShownClock {
  int minutes = 0, seconds = 0;
  int64_t at_ms = 0;  // clock_ms when it was read
};
// The clock in a row of text; false when the row is not the clock.
bool parse_clock_row(const std::string& row, ShownClock& clock);
// The clock as last seen by the program thread, at a wait or before a
// clear; false before any.
bool last_shown_clock(ShownClock& clock);
// The time left, as "28:41 left", for a player who asks (any thread but the
// program thread; it may wait a few milliseconds for the clock to be whole).
std::string time_left_text();

// What a screen adds to the transcript, decided from the pages alone: the
// bookkeeping behind the hooks, kept apart so that tests can feed it pages.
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
  std::vector<std::string> normalised(const PageText& page);
  void take_command(const std::vector<std::string>& rows, Output& out);
  void render(Output& out, const std::vector<std::string>& rows, const std::vector<bool>& chosen) const;
  std::vector<bool> new_rows(const std::vector<std::string>& rows) const;
  std::vector<bool> new_rows_of_command_screen(const std::vector<std::string>& rows);

  std::vector<std::string> given_;      // rows of this screen given since it was last cleared
  std::vector<std::string> last_main_;  // the last command-input screen, its prompt row blank
  std::vector<bool> stable_;            // the row read the same at every command input so far
  int main_screens_ = 0;
  int prompt_row_ = -1;                 // the prompt whose command is still to be read
  int echo_last_row_ = -1;              // the last row of its echo, once a key was read
  bool echo_scrolled_ = false;          // the echo has scrolled the page since that prompt
  std::string echo_;                    // the echo as last read
};
