#include "frontends/transcript/transcript.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "frontends/transcript/spoken_text.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/platform/clock.h"
#include "runtime/screen/screen.h"

namespace {

constexpr int max_sinks = 4;
// A key wait has begun once INKEY$ came back empty this many times in a
// row: the game's own flush of stale keys (two polls) is not a wait.
constexpr int key_wait_polls = 3;
// A command input has begun once the key-event function came back empty on
// two passes of the input loop; its flush makes one such poll.
constexpr int command_wait_polls = 2;

struct TranscriptState {
  TranscriptSink* sinks[max_sinks] = {};
  int sink_count = 0;
  std::mutex mutex;  // notes from other threads meet the program thread's text here
  TranscriptBook book;
  // Program thread: the polls since the last key, and the waits already
  // announced (a command input is announced once, until the next clear).
  int inkey_empty_polls = 0;
  int event_empty_polls = 0;
  bool key_wait_open = false;
  bool command_wait_open = false;
  // The clock as the program thread last saw it (at a wait or before a
  // clear); read by the threads that answer a player's question.
  std::mutex clock_mutex;
  ShownClock clock;
  bool clock_seen = false;
};

TranscriptState state;

void deliver(const TranscriptBook::Output& out) {
  std::lock_guard<std::mutex> hold(state.mutex);
  for (int i = 0; i < state.sink_count; ++i) {
    TranscriptSink& sink = *state.sinks[i];
    if (out.has_command) sink.command(out.command);
    const std::string& text = sink.spoken() ? out.spoken : out.text;
    if (!text.empty()) sink.text(text);
  }
}

void remember_clock(const PageText& page) {
  for (const std::string& row : page.rows) {
    ShownClock clock;
    if (!parse_clock_row(row, clock)) continue;
    clock.at_ms = clock_ms();
    std::lock_guard<std::mutex> hold(state.clock_mutex);
    state.clock = clock;
    state.clock_seen = true;
  }
}

void on_page_clear() {
  const PageText page = read_display_page();
  remember_clock(page);
  deliver(state.book.page_cleared(page));
  state.command_wait_open = false;
}

void begin_wait(PlayerWait kind) {
  const PageText page = read_display_page();
  deliver(state.book.wait_began(page, kind));
  std::lock_guard<std::mutex> hold(state.mutex);
  for (int i = 0; i < state.sink_count; ++i) state.sinks[i]->waiting(kind);
}

// Each counter counts polls of one kind in a row: the game's flush of stale
// keys alternates the two kinds, a wait repeats one.
void on_keyboard_poll(KeyboardPoll poll) {
  TranscriptState& s = state;
  if (poll == KeyboardPoll::key_wait) {
    s.inkey_empty_polls = s.event_empty_polls = 0;
    if (!s.key_wait_open) {
      s.key_wait_open = true;
      begin_wait(PlayerWait::key);
    }
    return;
  }
  const bool inkey = poll == KeyboardPoll::inkey_empty || poll == KeyboardPoll::inkey_key;
  const bool empty = poll == KeyboardPoll::inkey_empty || poll == KeyboardPoll::event_empty;
  int& same_kind = inkey ? s.inkey_empty_polls : s.event_empty_polls;
  (inkey ? s.event_empty_polls : s.inkey_empty_polls) = 0;
  if (!empty) {
    same_kind = 0;
    if (inkey) s.key_wait_open = false;
    if (!inkey && s.command_wait_open) s.book.key_read(read_display_page());
    return;
  }
  ++same_kind;
  if (inkey && s.inkey_empty_polls >= key_wait_polls && !s.key_wait_open) {
    s.key_wait_open = true;
    begin_wait(PlayerWait::key);
  } else if (!inkey && s.event_empty_polls >= command_wait_polls && !s.command_wait_open) {
    s.command_wait_open = true;
    begin_wait(PlayerWait::command);
  }
}

// The row of the command prompt: the last row at or above `from` that
// starts with ">"; -1 when there is none.
int prompt_row_at_or_above(const std::vector<std::string>& rows, int from) {
  int row = std::min(from, static_cast<int>(rows.size()) - 1);
  while (row >= 0 && rows[static_cast<size_t>(row)].rfind(">", 0) != 0) --row;
  return row;
}

bool blank(const std::string& row) { return row.find_first_not_of(' ') == std::string::npos; }

// A number of a PRINT USING field: the overflow mark "%" where the field
// was too narrow, a minus sign, digits (none before a decimal point when
// the value is below one). Advances `at`.
bool read_field_number(const std::string& s, size_t& at, int& value, bool digits_needed) {
  if (at < s.size() && s[at] == '%') ++at;
  bool negative = false;
  if (at < s.size() && s[at] == '-') {
    negative = true;
    ++at;
  }
  const size_t start = at;
  value = 0;
  while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) value = value * 10 + (s[at++] - '0');
  if (negative) value = -value;
  return at > start || !digits_needed;
}

}  // namespace

void add_transcript_sink(TranscriptSink* sink) {
  if (sink == nullptr || state.sink_count >= max_sinks) return;
  state.sinks[state.sink_count++] = sink;
  if (state.sink_count == 1) {
    set_keyboard_poll_observer(on_keyboard_poll);
    set_page_clear_observer(on_page_clear);
  }
}

void transcript_note(const std::string& utf8) {
  std::lock_guard<std::mutex> hold(state.mutex);
  for (int i = 0; i < state.sink_count; ++i) state.sinks[i]->text(utf8);
}

void transcript_command(const std::string& utf8) {
  std::lock_guard<std::mutex> hold(state.mutex);
  for (int i = 0; i < state.sink_count; ++i) state.sinks[i]->command(utf8);
}

bool parse_clock_row(const std::string& row, ShownClock& clock) {
  size_t at = row.find_first_not_of(' ');
  if (at == std::string::npos) return false;
  int minutes = 0, seconds = 0;
  if (!read_field_number(row, at, minutes, true) || at >= row.size() || row[at] != ':') return false;
  ++at;
  while (at < row.size() && row[at] == ' ') ++at;
  if (!read_field_number(row, at, seconds, false) || at >= row.size() || row[at] != '.') return false;
  ++at;
  if (at == row.size() || row.find_first_not_of("0123456789", at) != std::string::npos) return false;
  clock.minutes = minutes;
  clock.seconds = seconds;
  return true;
}

bool last_shown_clock(ShownClock& clock) {
  std::lock_guard<std::mutex> hold(state.clock_mutex);
  if (state.clock_seen) clock = state.clock;
  return state.clock_seen;
}

namespace {

// The clock on the display page, read from another thread. Each pass of the
// command input restores the screen without the clock before it prints it
// again, and a read can meet the clock half printed: two reads in a row
// must agree before the clock counts.
bool clock_on_page(ShownClock& clock) {
  constexpr int tries = 10;
  for (int i = 0; i < tries; ++i) {
    ShownClock first, second;
    bool seen_first = false, seen_second = false;
    for (const std::string& row : read_display_page_from_outside().rows) seen_first |= parse_clock_row(row, first);
    sleep_ms(1);
    for (const std::string& row : read_display_page_from_outside().rows) seen_second |= parse_clock_row(row, second);
    const int apart = (first.minutes * 60 + first.seconds) - (second.minutes * 60 + second.seconds);
    if (seen_first && seen_second && apart >= 0 && apart <= 1) {
      clock = second;
      clock.at_ms = clock_ms();
      return true;
    }
    if (!seen_first && !seen_second) return false;
  }
  return false;
}

}  // namespace

std::string time_left_text() {
  // At the command input the clock is on the page; elsewhere it is the one
  // the program thread last saw, moved on by the time since.
  ShownClock clock;
  if (!clock_on_page(clock) && !last_shown_clock(clock)) return "The clock has not started yet.";
  int left = clock.minutes * 60 + clock.seconds - static_cast<int>((clock_ms() - clock.at_ms) / 1000);
  if (left < 0) left = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d left", left / 60, left % 60);
  return text;
}

// --- the book -------------------------------------------------------------------------

std::vector<std::string> TranscriptBook::normalised(const PageText& page) {
  std::vector<std::string> rows = page.rows;
  ShownClock ignored;
  for (std::string& row : rows)
    if (parse_clock_row(row, ignored)) row.clear();
  if (given_.size() != rows.size()) given_.assign(rows.size(), std::string());
  return rows;
}

void TranscriptBook::take_command(const std::vector<std::string>& rows, Output& out) {
  if (prompt_row_ < 0 || prompt_row_ >= static_cast<int>(rows.size())) return;
  std::string echo = echo_;
  if (echo_last_row_ < 0) {
    // No key was read at this prompt (the time ran out at it): whatever
    // its row shows.
    echo = rows[static_cast<size_t>(prompt_row_)];
    if (!echo.empty() && echo[0] == '>') echo.erase(0, echo.size() > 1 && echo[1] == ' ' ? 2 : 1);
  }
  out.has_command = true;
  out.command = echo;
  // The echo's rows are the command, not the game's text. Once the echo has
  // scrolled the page, neither are the rows above it: they are the screen
  // given at the prompt, moved up, with the clock printed over the row that
  // came to its place (no longer a row of the clock alone).
  const int last = std::clamp(echo_last_row_, prompt_row_, static_cast<int>(rows.size()) - 1);
  for (int r = echo_scrolled_ ? 0 : prompt_row_; r <= last; ++r)
    given_[static_cast<size_t>(r)] = rows[static_cast<size_t>(r)];
  prompt_row_ = echo_last_row_ = -1;
  echo_scrolled_ = false;
  echo_.clear();
}

// The echo starts after "> " on the prompt's row, or at the start of the
// next row when it was too long to fit beside the prompt, and wraps at the
// page's width; the cursor stands on the row after it. An echo that reaches
// the bottom of the page scrolls it, prompt and all, so the prompt is looked
// for above the cursor each time.
void TranscriptBook::key_read(const PageText& page) {
  if (prompt_row_ < 0) return;
  const int count = static_cast<int>(page.rows.size());
  const int prompt = prompt_row_at_or_above(page.rows, page.cursor_row);
  if (prompt < 0) return;
  const int last = std::clamp(page.cursor_row - 1, prompt, count - 1);
  // What was given of this screen moved up with it.
  if (const int scrolled = prompt_row_ - prompt; scrolled > 0 && scrolled < static_cast<int>(given_.size())) {
    given_.erase(given_.begin(), given_.begin() + scrolled);
    given_.resize(given_.size() + static_cast<size_t>(scrolled));
    echo_scrolled_ = true;
  }
  std::string echo;
  for (int r = prompt; r <= last; ++r) {
    std::string row = page.rows[static_cast<size_t>(r)];
    const int start = r == prompt ? 2 : 0;
    if (r == prompt) row.erase(0, row.rfind("> ", 0) == 0 ? 2 : 1);
    // A row the echo runs on from is full, though its trailing blanks were cut.
    if (r < last && static_cast<int>(row.size()) < page.columns - start)
      row.resize(static_cast<size_t>(page.columns - start), ' ');
    echo += row;
  }
  const size_t first = echo.find_first_not_of(' ');
  echo_ = first == std::string::npos ? std::string() : echo.substr(first, echo.find_last_not_of(' ') - first + 1);
  prompt_row_ = prompt;
  echo_last_row_ = last;
}

namespace {

std::string screen_lines(const std::vector<std::string>& rows, const std::vector<bool>& chosen) {
  std::string text;
  int previous = -1;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (!chosen[r]) continue;
    // Rows that were apart on the screen stay apart by one empty line.
    if (previous >= 0 && static_cast<int>(r) > previous + 1) text += '\n';
    text += rows[r];
    text += '\n';
    previous = static_cast<int>(r);
  }
  return text;
}

}  // namespace

void TranscriptBook::render(Output& out, const std::vector<std::string>& rows, const std::vector<bool>& chosen) const {
  out.text = screen_lines(rows, chosen);
  out.spoken = spoken_lines(rows, chosen);
}

std::vector<bool> TranscriptBook::new_rows(const std::vector<std::string>& rows) const {
  std::vector<bool> chosen(rows.size(), false);
  for (size_t r = 0; r < rows.size(); ++r) chosen[r] = !blank(rows[r]) && rows[r] != given_[r];
  return chosen;
}

// The screen the game redraws before every command: given whole the first
// time; later only when something on it is new (a move), and then without
// the rows that never change (the title box, the episode lines), but with
// everything else, so that a compass that happens to share a row with the
// last one still comes whole.
std::vector<bool> TranscriptBook::new_rows_of_command_screen(const std::vector<std::string>& rows) {
  std::vector<bool> chosen(rows.size(), false);
  if (main_screens_ == 0 || last_main_.size() != rows.size()) {
    stable_.assign(rows.size(), true);
    chosen = new_rows(rows);
  } else {
    bool new_visit = false;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (rows[r] == last_main_[r]) continue;
      stable_[r] = false;
      new_visit = new_visit || !blank(rows[r]);
    }
    for (size_t r = 0; r < rows.size(); ++r)
      chosen[r] = new_visit ? !blank(rows[r]) && !stable_[r] : !blank(rows[r]) && rows[r] != given_[r] &&
                                                                  rows[r] != last_main_[r];
  }
  last_main_ = rows;
  ++main_screens_;
  return chosen;
}

TranscriptBook::Output TranscriptBook::page_cleared(const PageText& page) {
  Output out;
  std::vector<std::string> rows = normalised(page);
  const bool at_prompt = prompt_row_ >= 0;
  take_command(rows, out);
  // A command screen whose input never began (the time ran out on its first
  // pass, after a reply) is told as the next command screen would have been:
  // only what is new on it, and no prompt, since none was given.
  const int last_row = static_cast<int>(rows.size()) - 1;
  const int unused_prompt = at_prompt || main_screens_ == 0 ? -1 : prompt_row_at_or_above(rows, last_row);
  if (unused_prompt >= 0 && rows[static_cast<size_t>(unused_prompt)] == ">") {
    rows[static_cast<size_t>(unused_prompt)].clear();
    render(out, rows, new_rows_of_command_screen(rows));
  } else {
    render(out, rows, new_rows(rows));
  }
  given_.assign(rows.size(), std::string());
  return out;
}

TranscriptBook::Output TranscriptBook::wait_began(const PageText& page, PlayerWait kind) {
  Output out;
  std::vector<std::string> rows = normalised(page);
  take_command(rows, out);
  if (kind == PlayerWait::key) {
    render(out, rows, new_rows(rows));
    // A key to press, and nothing said asks for one (an empty screen, or
    // the ending's last line): the listener is told so.
    if (!asks_for_a_key(out.spoken)) out.spoken += key_wait_cue;
    given_ = rows;
    return out;
  }
  // The prompt's row holds "> " and then the echo of what is typed; the
  // prompt is written on its own, and the echo becomes the command. The
  // echo is printed with a line end, so the cursor may be a row below it.
  const int prompt = prompt_row_at_or_above(rows, page.cursor_row);
  if (prompt >= 0) rows[static_cast<size_t>(prompt)].clear();
  render(out, rows, new_rows_of_command_screen(rows));
  out.text += "> ";
  out.spoken += "> ";
  given_ = rows;
  prompt_row_ = prompt;
  return out;
}
