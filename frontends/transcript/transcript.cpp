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

bool clock_on(const PageText& page, ShownClock& clock) {
  int first = 0, end = 0;
  for (int row : {clock_row, clock_row - 1})
    if (row < static_cast<int>(page.rows.size()) && clock_in_row(page.rows[static_cast<size_t>(row)], row, clock, first, end))
      return true;
  return false;
}

void remember_clock(const PageText& page) {
  ShownClock clock;
  if (!clock_on(page, clock)) return;
  clock.at_ms = clock_ms();
  std::lock_guard<std::mutex> hold(state.clock_mutex);
  state.clock = clock;
  state.clock_seen = true;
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
template <class Rows>
int prompt_row_at_or_above(const Rows& rows, int from) {
  int row = std::min(from, static_cast<int>(rows.size()) - 1);
  while (row >= 0 && rows[static_cast<size_t>(row)].text.rfind(">", 0) != 0) --row;
  return row;
}

// One number field of the clock at `at`: `width` places holding the number
// right-aligned (blanks, a minus sign, digits), or, where it needed more,
// the overflow mark "%" and then all of it. Then `after` must follow.
// Advances `at` past the field.
bool read_clock_field(std::string_view s, size_t& at, size_t width, char after, bool digits_needed, int& value) {
  size_t end = at;
  bool negative = false;
  if (end < s.size() && s[end] == '%') {
    ++end;
    digits_needed = true;
  } else {
    if (at + width > s.size()) return false;
    while (end < at + width && s[end] == ' ') ++end;
  }
  if (end < s.size() && s[end] == '-') {
    negative = true;
    ++end;
  }
  const size_t digits = end;
  value = 0;
  while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end])) && value < 100000000)
    value = value * 10 + (s[end++] - '0');
  if (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) return false;
  if (digits_needed && end == digits) return false;
  if (s[at] != '%' && end != at + width) return false;
  if (end >= s.size() || s[end] != after) return false;
  if (negative) value = -value;
  at = end + 1;
  return true;
}

// The byte where column `column` of a row of UTF-8 text starts, or npos.
size_t byte_of_column(const std::string& row, int column) {
  int seen = 0;
  for (size_t at = 0; at < row.size(); ++at) {
    if ((static_cast<unsigned char>(row[at]) & 0xC0) == 0x80) continue;
    if (seen++ == column) return at;
  }
  return std::string::npos;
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
  for (int i = 0; i < state.sink_count; ++i)
    if (state.sinks[i]->takes_notes()) state.sinks[i]->text(utf8);
}

void transcript_command(const std::string& utf8) {
  std::lock_guard<std::mutex> hold(state.mutex);
  for (int i = 0; i < state.sink_count; ++i)
    if (state.sinks[i]->takes_notes()) state.sinks[i]->command(utf8);
}

size_t read_clock_reading(std::string_view text, ShownClock& clock) {
  if (text.empty() || text[0] != ' ') return 0;
  size_t at = 1;
  int minutes = 0, seconds = 0;
  if (!read_clock_field(text, at, 3, ':', true, minutes)) return 0;
  if (!read_clock_field(text, at, 2, '.', false, seconds)) return 0;
  for (int decimal = 0; decimal < 3; ++decimal, ++at)
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return 0;
  clock.minutes = minutes;
  clock.seconds = seconds;
  return at;
}

bool clock_in_row(const std::string& row, int page_row, ShownClock& clock, int& first, int& end) {
  if (page_row != clock_row && page_row != clock_row - 1) return false;
  const size_t start = byte_of_column(row, clock_column);
  if (start == std::string::npos) return false;
  // The reading is plain ASCII: its characters are its columns.
  const size_t length = read_clock_reading(std::string_view(row).substr(start, 32), clock);
  if (length == 0) return false;
  first = clock_column;
  end = clock_column + static_cast<int>(length);
  return true;
}

bool parse_clock_row(const std::string& row, ShownClock& clock) {
  // The reading starts with a blank of its own, somewhere among the row's
  // leading blanks.
  const size_t text = row.find_first_not_of(' ');
  if (text == std::string::npos || text == 0) return false;
  for (size_t start = 0; start < text; ++start)
    if (read_clock_reading(std::string_view(row).substr(start), clock) == row.size() - start) return true;
  return false;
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
    const bool seen_first = clock_on(read_display_page_from_outside(), first);
    sleep_ms(1);
    const bool seen_second = clock_on(read_display_page_from_outside(), second);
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

namespace {

// Rows that went off the top are kept this many screens' worth: the
// command input's restore brings back as many as its echo scrolled away.
constexpr int kept_screens_above = 3;

// The row without the columns [first, end) (blanks in their place), its
// trailing blanks cut.
std::string without_columns(const std::string& row, int first, int end) {
  std::string out;
  int column = 0;
  for (size_t at = 0; at < row.size(); ++column) {
    size_t next = at + 1;
    while (next < row.size() && (static_cast<unsigned char>(row[next]) & 0xC0) == 0x80) ++next;
    if (column >= first && column < end)
      out += ' ';
    else
      out.append(row, at, next - at);
    at = next;
  }
  const size_t kept = out.find_last_not_of(' ');
  out.resize(kept == std::string::npos ? 0 : kept + 1);
  return out;
}

}  // namespace

// Two rows are the same row where neither had the clock: what the clock
// covers in one cannot be told in the other.
bool TranscriptBook::same_row(const Row& a, const Row& b) {
  const bool a_hidden = a.hidden_first < a.hidden_end, b_hidden = b.hidden_first < b.hidden_end;
  if (!a_hidden && !b_hidden) return a.text == b.text;
  int first = a_hidden ? a.hidden_first : b.hidden_first, end = a_hidden ? a.hidden_end : b.hidden_end;
  if (a_hidden && b_hidden) {
    first = std::min(a.hidden_first, b.hidden_first);
    end = std::max(a.hidden_end, b.hidden_end);
  }
  return without_columns(a.text, first, end) == without_columns(b.text, first, end);
}

int TranscriptBook::logical_of(int page_row) const {
  return page_row >= 0 && page_row <= view_last_ ? top_ + page_row : -1;
}

int TranscriptBook::page_row_of(int logical) const {
  const int row = logical - top_;
  return logical >= 0 && row >= 0 && row <= view_last_ ? row : -1;
}

TranscriptBook::Row& TranscriptBook::given_at(int page_row) {
  const int logical = logical_of(page_row);
  if (logical < 0) {
    if (static_cast<int>(given_fixed_.size()) <= page_row) given_fixed_.resize(static_cast<size_t>(page_row) + 1);
    return given_fixed_[static_cast<size_t>(page_row)];
  }
  if (static_cast<int>(given_.size()) <= logical) given_.resize(static_cast<size_t>(logical) + 1);
  return given_[static_cast<size_t>(logical)];
}

void TranscriptBook::give_all(const std::vector<Row>& rows) {
  for (size_t r = 0; r < rows.size(); ++r) given_at(static_cast<int>(r)) = rows[r];
}

void TranscriptBook::forget_screen() {
  seen_.clear();
  given_.clear();
  given_fixed_.clear();
  top_ = 0;
}

// Where the page's scrolling rows stand among the rows seen before: the
// place where most of them read as they did, the one they had when no
// place is better, else the nearest to it. Blank rows tell nothing.
int TranscriptBook::aligned_top(const std::vector<Row>& rows) const {
  // Rows with words only: a rule or a frame repeats too often to place a
  // page by.
  const int count = view_last_ + 1;
  const int seen = static_cast<int>(seen_.size());
  auto score = [&](int top) {
    int score = 0;
    for (int i = 0; i < count && top + i < seen; ++i) {
      const Row& was = seen_[static_cast<size_t>(top + i)];
      const Row& now = rows[static_cast<size_t>(i)];
      if (was.words && now.words && same_row(was, now)) ++score;
    }
    return score;
  };
  const int home = std::min(top_, seen);
  int best = home, best_score = score(home);
  // Where every row with words reads as before, nothing can do better.
  const int rows_with_words = static_cast<int>(
      std::count_if(rows.begin(), rows.begin() + std::min(count, static_cast<int>(rows.size())), [](const Row& row) { return row.words; }));
  if (best_score == rows_with_words) return home;
  // A page moves at most a screen between two looks and still shares rows.
  for (int distance = 1; distance <= std::min(seen, count); ++distance)
    for (int top : {home - distance, home + distance}) {
      if (top < 0 || top > seen) continue;
      if (const int s = score(top); s > best_score) {
        best_score = s;
        best = top;
      }
    }
  // Nothing in common with what was seen, wherever it is put: it has all
  // scrolled away.
  auto any_words = [](auto first, auto last) { return std::any_of(first, last, [](const Row& row) { return row.words; }); };
  if (best_score == 0 && any_words(seen_.begin() + home, seen_.end()) && any_words(rows.begin(), rows.begin() + count))
    return seen;
  return best;
}

// The page as the book reads it: the clock's cells blank, and the rows
// followed to wherever a scroll has moved them.
const std::vector<TranscriptBook::Row>& TranscriptBook::look(const PageText& page) {
  std::vector<Row>& rows = page_rows_;
  rows.resize(page.rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    Row& row = rows[r];
    row.text = page.rows[r];
    row.hidden_first = row.hidden_end = 0;
    ShownClock ignored;
    if (clock_in_row(row.text, static_cast<int>(r), ignored, row.hidden_first, row.hidden_end))
      row.text = without_columns(row.text, row.hidden_first, row.hidden_end);
    if (row.text.find_first_not_of(' ') == std::string::npos) row.text.clear();
    // The prompt's row counts with them: it is the one row that starts so.
    row.words = row.text.rfind(">", 0) == 0 ||
                std::any_of(row.text.begin(), row.text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  }
  // A line end scrolls every row but the bottom one, which only END's
  // prompt uses (through a view of its own that moves nothing else).
  const int count = static_cast<int>(rows.size());
  const int last = std::max(count - 2, 0);
  columns_ = page.columns;
  if (last != view_last_) {
    // Another size of page: nothing is where it was.
    forget_screen();
    view_last_ = last;
  }
  if (count == 0) return rows;
  top_ = aligned_top(rows);
  // What went off the top long ago will not come back.
  const int view = view_last_ + 1;
  if (const int drop = top_ - kept_screens_above * view; drop > 0) {
    seen_.erase(seen_.begin(), seen_.begin() + std::min(drop, static_cast<int>(seen_.size())));
    if (drop < static_cast<int>(given_.size()))
      given_.erase(given_.begin(), given_.begin() + drop);
    else
      given_.clear();
    top_ -= drop;
    prompt_ = prompt_ >= drop ? prompt_ - drop : -1;
    echo_last_ = echo_last_ >= drop ? echo_last_ - drop : -1;
  }
  // Rows below the page are gone: a scroll brings blank rows in.
  seen_.resize(static_cast<size_t>(top_ + view));
  if (static_cast<int>(given_.size()) > top_ + view) given_.resize(static_cast<size_t>(top_ + view));
  for (int i = 0; i < view; ++i) seen_[static_cast<size_t>(top_ + i)] = rows[static_cast<size_t>(i)];
  return rows;
}

void TranscriptBook::take_command(const std::vector<Row>& rows, Output& out) {
  if (prompt_ < 0) return;
  // Each key is read before the pass that shows it: the last one may
  // still be missing from the echo as read (the time ran out before
  // another key came), and may have begun a row of its own, or moved the
  // whole echo from beside the prompt to the row below it. Whether the
  // echo filled its row cannot be told when it ended in blanks (a row's
  // trailing blanks are not seen), so the rows are known by their shape:
  // nothing below the prompt but the echo, the echo as it stood beside the
  // prompt now starting the row below; or one character alone at the start
  // of the row below the echo.
  const int prompt = page_row_of(prompt_);
  int last = page_row_of(echo_last_);
  if (prompt >= 0 && last >= prompt && last < view_last_ && rows[static_cast<size_t>(prompt)].text.rfind(">", 0) == 0) {
    const std::string& below = rows[static_cast<size_t>(last) + 1].text;
    const bool moved_down = last == prompt && rows[static_cast<size_t>(prompt)].text == ">" && !below.empty() &&
                            below.rfind(echo_beside_, 0) == 0;
    const bool ran_on = last > prompt && below.size() == 1;
    read_echo(rows, prompt, moved_down || ran_on ? last + 1 : last);
  }
  out.has_command = true;
  out.command = echo_;
  // The echo's rows are the command, not the game's text.
  for (int logical = prompt_; logical <= std::max(echo_last_, prompt_); ++logical)
    if (const int row = page_row_of(logical); row >= 0) given_at(row) = rows[static_cast<size_t>(row)];
  prompt_ = echo_last_ = -1;
  echo_.clear();
  echo_beside_.clear();
}

// The echo starts after "> " on the prompt's row, or at the start of the
// next row when it was too long to fit beside the prompt, and wraps at the
// page's width; the cursor stands on the row after it. An echo that reaches
// the bottom of the page scrolls it, prompt and all.
void TranscriptBook::read_echo(const std::vector<Row>& rows, int prompt, int last) {
  std::string echo;
  for (int r = prompt; r <= last; ++r) {
    std::string row = rows[static_cast<size_t>(r)].text;
    const int start = r == prompt ? 2 : 0;
    if (r == prompt) {
      row.erase(0, row.rfind("> ", 0) == 0 ? 2 : 1);
      echo_beside_ = row;
    }
    // A row the echo runs on from is full, though its trailing blanks were cut.
    if (r < last && static_cast<int>(row.size()) < columns_ - start)
      row.resize(static_cast<size_t>(columns_ - start), ' ');
    echo += row;
  }
  const size_t first = echo.find_first_not_of(' ');
  echo_ = first == std::string::npos ? std::string() : echo.substr(first, echo.find_last_not_of(' ') - first + 1);
  prompt_ = logical_of(prompt);
  echo_last_ = std::max(logical_of(last), prompt_);
}

// The echo's last row: the one above the cursor, which its line end moved.
int TranscriptBook::echo_end(const PageText& page, int prompt) const {
  return std::clamp(page.cursor_row - 1, prompt, view_last_);
}

void TranscriptBook::key_read(const PageText& page) {
  const std::vector<Row>& rows = look(page);
  if (prompt_ < 0) return;
  int prompt = page_row_of(prompt_);
  if (prompt < 0 || rows[static_cast<size_t>(prompt)].text.rfind(">", 0) != 0) {
    prompt = prompt_row_at_or_above(rows, page.cursor_row);
  }
  if (prompt >= 0 && logical_of(prompt) >= 0) read_echo(rows, prompt, echo_end(page, prompt));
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

void TranscriptBook::render(Output& out, const std::vector<Row>& rows, const std::vector<bool>& chosen) {
  texts_.resize(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) texts_[r] = rows[r].text;
  out.text = screen_lines(texts_, chosen);
  out.spoken = spoken_lines(texts_, chosen);
}

std::vector<bool> TranscriptBook::new_rows(const std::vector<Row>& rows) {
  std::vector<bool> chosen(rows.size(), false);
  for (size_t r = 0; r < rows.size(); ++r)
    chosen[r] = !rows[r].text.empty() && !same_row(rows[r], given_at(static_cast<int>(r)));
  return chosen;
}

// The screen the game redraws before every command: given whole the first
// time; later only when something on it is new (a move), and then without
// the rows that never change (the title box, the episode lines), but with
// everything else, so that a compass that happens to share a row with the
// last one still comes whole.
std::vector<bool> TranscriptBook::new_rows_of_command_screen(const std::vector<Row>& rows) {
  std::vector<bool> chosen(rows.size(), false);
  if (main_screens_ == 0 || last_main_.size() != rows.size()) {
    stable_.assign(rows.size(), true);
    chosen = new_rows(rows);
  } else {
    bool new_visit = false;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (same_row(rows[r], last_main_[r])) continue;
      stable_[r] = false;
      new_visit = new_visit || !rows[r].text.empty();
    }
    const std::vector<bool> unseen = new_rows(rows);
    for (size_t r = 0; r < rows.size(); ++r)
      chosen[r] = new_visit ? !rows[r].text.empty() && !stable_[r] : unseen[r] && !same_row(rows[r], last_main_[r]);
  }
  last_main_ = rows;
  ++main_screens_;
  return chosen;
}

TranscriptBook::Output TranscriptBook::page_cleared(const PageText& page) {
  Output out;
  std::vector<Row> rows = look(page);  // a copy: the prompt may be taken out
  const bool input_began = input_began_;
  input_began_ = false;
  take_command(rows, out);
  // A command screen whose input never began (the time ran out on its first
  // pass, after a reply) is told as the next command screen would have been:
  // only what is new on it, and no prompt, since none was given, nor the
  // echo of anything typed at it (below the prompt there is nothing else).
  int unused_prompt = -1;
  if (!input_began)
    for (int r = static_cast<int>(rows.size()) - 1; r >= 0 && unused_prompt < 0; --r)
      if (rows[static_cast<size_t>(r)].text == ">" || rows[static_cast<size_t>(r)].text.rfind("> ", 0) == 0)
        unused_prompt = r;
  if (unused_prompt >= 0) {
    for (size_t r = static_cast<size_t>(unused_prompt); r < rows.size(); ++r) rows[r] = Row{};
    render(out, rows, new_rows_of_command_screen(rows));
  } else {
    render(out, rows, new_rows(rows));
  }
  forget_screen();
  return out;
}

TranscriptBook::Output TranscriptBook::wait_began(const PageText& page, PlayerWait kind) {
  Output out;
  const std::vector<Row>& rows = look(page);
  take_command(rows, out);
  if (kind == PlayerWait::key) {
    render(out, rows, new_rows(rows));
    // A key to press, and nothing said asks for one (an empty screen, or
    // the ending's last line): the listener is told so.
    if (!asks_for_a_key(out.spoken)) out.spoken += key_wait_cue;
    give_all(rows);
    return out;
  }
  // The prompt's row holds "> " and then the echo of what is typed (some
  // may be typed already); the prompt is written on its own, and the echo
  // becomes the command. The echo is printed with a line end, so the
  // cursor is a row below it.
  const int prompt = prompt_row_at_or_above(rows, page.cursor_row);
  input_began_ = true;
  std::vector<Row> shown = rows;
  if (prompt >= 0 && logical_of(prompt) >= 0) {
    read_echo(rows, prompt, echo_end(page, prompt));
    for (int r = prompt; r <= page_row_of(echo_last_); ++r) shown[static_cast<size_t>(r)] = Row{};
  }
  render(out, shown, new_rows_of_command_screen(shown));
  out.text += "> ";
  out.spoken += "> ";
  give_all(shown);
  return out;
}
