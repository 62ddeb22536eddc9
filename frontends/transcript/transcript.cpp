#include "frontends/transcript/transcript.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>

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
  // The clock as last seen on a page about to be cleared.
  std::atomic<int> clock_minutes{0}, clock_seconds{0};
  std::atomic<int64_t> clock_at_ms{-1};
};

TranscriptState state;

void deliver(const TranscriptBook::Output& out) {
  std::lock_guard<std::mutex> hold(state.mutex);
  for (int i = 0; i < state.sink_count; ++i) {
    if (out.has_command) state.sinks[i]->command(out.command);
    if (!out.text.empty()) state.sinks[i]->text(out.text);
  }
}

void remember_clock(const PageText& page) {
  for (const std::string& row : page.rows) {
    ShownClock clock;
    if (!parse_clock_row(row, clock)) continue;
    state.clock_minutes.store(clock.minutes);
    state.clock_seconds.store(clock.seconds);
    state.clock_at_ms.store(clock_ms());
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

bool blank(const std::string& row) { return row.find_first_not_of(' ') == std::string::npos; }

// Digits, with a minus sign before them allowed; advances `at`.
bool read_number(const std::string& s, size_t& at, int& value) {
  bool negative = false;
  if (at < s.size() && s[at] == '-') {
    negative = true;
    ++at;
  }
  const size_t start = at;
  value = 0;
  while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) value = value * 10 + (s[at++] - '0');
  if (negative) value = -value;
  return at > start;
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
  int minutes = 0, seconds = 0, fraction = 0;
  if (!read_number(row, at, minutes) || at >= row.size() || row[at] != ':') return false;
  ++at;
  while (at < row.size() && row[at] == ' ') ++at;
  if (!read_number(row, at, seconds) || at >= row.size() || row[at] != '.') return false;
  ++at;
  if (!read_number(row, at, fraction) || at != row.size()) return false;
  clock.minutes = minutes;
  clock.seconds = seconds;
  return true;
}

bool last_shown_clock(ShownClock& clock) {
  const int64_t at = state.clock_at_ms.load();
  if (at < 0) return false;
  clock.minutes = state.clock_minutes.load();
  clock.seconds = state.clock_seconds.load();
  clock.at_ms = at;
  return true;
}

std::string time_left_text() {
  ShownClock clock;
  bool known = false;
  // At the command input the clock is on the page; elsewhere it is the one
  // last seen, moved on by the time since.
  for (const std::string& row : read_display_page_from_outside().rows)
    if (parse_clock_row(row, clock)) {
      clock.at_ms = clock_ms();
      known = true;
    }
  if (!known) known = last_shown_clock(clock);
  if (!known) return "The clock has not started yet.";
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
  std::string echo = rows[static_cast<size_t>(prompt_row_)];
  if (!echo.empty() && echo[0] == '>') echo.erase(0, echo.size() > 1 && echo[1] == ' ' ? 2 : 1);
  out.has_command = true;
  out.command = echo;
  given_[static_cast<size_t>(prompt_row_)] = rows[static_cast<size_t>(prompt_row_)];
  prompt_row_ = -1;
}

std::string TranscriptBook::lines(const std::vector<std::string>& rows, const std::vector<bool>& chosen) const {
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
  const std::vector<std::string> rows = normalised(page);
  take_command(rows, out);
  out.text = lines(rows, new_rows(rows));
  given_.assign(rows.size(), std::string());
  return out;
}

TranscriptBook::Output TranscriptBook::wait_began(const PageText& page, PlayerWait kind) {
  Output out;
  std::vector<std::string> rows = normalised(page);
  take_command(rows, out);
  if (kind == PlayerWait::key) {
    out.text = lines(rows, new_rows(rows));
    given_ = rows;
    return out;
  }
  // The prompt's row holds "> " and then the echo of what is typed; the
  // prompt is written on its own, and the echo becomes the command. The
  // echo is printed with a line end, so the cursor may be a row below it.
  int prompt = std::min(page.cursor_row, static_cast<int>(rows.size()) - 1);
  while (prompt >= 0 && rows[static_cast<size_t>(prompt)].rfind(">", 0) != 0) --prompt;
  if (prompt >= 0) rows[static_cast<size_t>(prompt)].clear();
  out.text = lines(rows, new_rows_of_command_screen(rows));
  out.text += "> ";
  given_ = rows;
  prompt_row_ = prompt;
  return out;
}
