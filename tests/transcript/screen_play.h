#pragma once
// Screens the way the game makes them, fed to the transcript's book, and
// the checks of what came out. Shared by the property test (choices from
// a seeded generator) and the fuzz target (choices from the input).
//
// The page is a model of a text page under PRINT: 25 rows of 80 cells, a
// cursor, the pre-wrap of an item that does not fit, a cursor held at the
// right edge, and line ends that scroll rows 1 to 24. Each cell remembers
// what put it there (a word of the game's text, the clock, the echo), so
// the checks know which words a look showed whole. A play is turns as the
// game has them: a command screen (rows that change, a title that does
// not), the command input's passes (the saved screen restored, the echo
// printed after the prompt, a key read, the clock printed at row 2 column
// 32 over whatever the row holds), a reply that may scroll the screen
// further, a key wait, a clear; now and then the time runs out, or the
// screen is cleared in the middle of a pass.
//
// What must hold whatever the screens did:
//  - no clock reading comes out: the clock's digits are 0 to 4, and no
//    text of the game's has them;
//  - no spoken line is only punctuation;
//  - every word a look showed whole comes out once in each stream (a word
//    is five letters, and each is printed once; the title's words are
//    printed on every command screen and come out once in all), and no
//    word comes out twice;
//  - the echo never comes out as text (it is capital letters, the game's
//    text never is), and each command ended with Enter is read whole.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <string>
#include <vector>

#include "frontends/transcript/page_text.h"
#include "frontends/transcript/spoken_text.h"
#include "frontends/transcript/transcript.h"

namespace screen_play {

// Where the choices come from.
class Chooser {
 public:
  virtual ~Chooser() = default;
  virtual int pick(int below) = 0;  // 0 .. below - 1; 0 once there are no more choices
  // Never once there are no more choices: the play winds down.
  bool chance(int percent) { return more() && pick(100) < percent; }
  // False once the chooser has nothing more to give (the fuzz input's end).
  virtual bool more() const { return true; }
};

constexpr int page_rows = 25, page_columns = 80, view_last = 23;
constexpr int owner_none = 0, owner_clock = -1, owner_echo = -2, owner_other = -3;

struct Page {
  std::array<std::array<char, page_columns>, page_rows> cells{};
  std::array<std::array<int, page_columns>, page_rows> owners{};
  int row = 0, col = 0;  // 0-based
  bool holding = false;

  Page() { clear(); }
  void clear() {
    for (auto& r : cells) r.fill(' ');
    for (auto& r : owners) r.fill(owner_none);
    row = col = 0;
    holding = false;
  }
  void locate(int r, int c) {
    row = r;
    col = c;
    holding = false;
  }
  void new_line() {
    ++row;
    col = 0;
    if (row > view_last) {
      for (int r = 0; r < view_last; ++r) {
        cells[static_cast<size_t>(r)] = cells[static_cast<size_t>(r + 1)];
        owners[static_cast<size_t>(r)] = owners[static_cast<size_t>(r + 1)];
      }
      cells[view_last].fill(' ');
      owners[view_last].fill(owner_none);
      row = view_last;
    }
  }
  void prewrap(size_t length) {
    if (holding || col == 0) return;
    if (page_columns < col + static_cast<int>(length)) new_line();
  }
  // One PRINT item; `owner_of` gives each character's owner.
  template <class OwnerOf>
  void print(const std::string& text, bool line_end, OwnerOf owner_of) {
    if (holding) {
      holding = false;
      if (!text.empty()) new_line();
    }
    bool wrapped = false;
    for (size_t i = 0; i < text.size(); ++i) {
      wrapped = false;
      cells[static_cast<size_t>(row)][static_cast<size_t>(col)] = text[i];
      owners[static_cast<size_t>(row)][static_cast<size_t>(col)] = owner_of(i);
      if (++col >= page_columns) {
        if (!line_end && i + 1 == text.size()) {
          col = page_columns - 1;
          holding = true;
        } else {
          new_line();
          wrapped = true;
        }
      }
    }
    if (line_end && !wrapped) new_line();
  }
  // PRINT text (;): the item, then the line end as its own empty print.
  template <class OwnerOf>
  void print_line(const std::string& text, bool line_end, OwnerOf owner_of) {
    prewrap(text.size());
    print(text, false, owner_of);
    if (line_end) print("", true, owner_of);
  }
  PageText text() const {
    PageText page;
    for (const auto& r : cells) {
      std::string row(r.begin(), r.end());
      row.resize(row.find_last_not_of(' ') == std::string::npos ? 0 : row.find_last_not_of(' ') + 1);
      page.rows.push_back(row);
    }
    page.cursor_row = row;
    page.columns = page_columns;
    return page;
  }
};

struct Word {
  std::string text;
  int length;
  bool shown = false;  // a look found it whole on the page
};

class Play {
 public:
  explicit Play(Chooser& choose) : c_(choose) {}

  // The whole play: the introduction (unless left out, to go faster),
  // turns, maybe the time running out.
  void run(int max_turns, bool with_introduction = true) {
    if (with_introduction) introduction();
    for (int turn = 0; turn < max_turns && c_.more() && !ended_; ++turn) this->turn();
  }

  // What went wrong, one line each; empty when every check held.
  std::vector<std::string> failures() const {
    std::vector<std::string> out = failures_;
    check_streams(out);
    return out;
  }
  const std::string& text() const { return text_; }
  const std::string& spoken() const { return spoken_; }
  const std::vector<std::string>& commands() const { return commands_; }

  // Pieces a test can drive by hand.
  void clear_screen() {
    trace("clear");
    output(book_.page_cleared(page_text()));
    page_.clear();
    command_wait_open_ = false;
  }
  void print_game_line(const std::string& line) {
    line_owners_.assign(line.size(), owner_other);
    std::vector<int>& owners = line_owners_;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == ' ') {
        owners[i++] = owner_none;
        continue;
      }
      size_t end = line.find(' ', i);
      if (end == std::string::npos) end = line.size();
      const std::string token = line.substr(i, end - i);
      if (is_word(token) || is_number_word(token)) {
        const int id = static_cast<int>(words_.size());
        words_.push_back({token, static_cast<int>(token.size()), false});
        for (size_t k = i; k < end; ++k) owners[k] = id + 1;
      }
      i = end;
    }
    page_.print_line(line, true, [&](size_t i) { return owners[i]; });
  }
  void print_empty_line() { page_.print_line("", true, [](size_t) { return owner_none; }); }
  void print_prompt() { page_.print_line("> ", false, [](size_t) { return owner_other; }); }
  // The command input, from its first pass to Enter (true) or to the time
  // running out (false). `keys` are typed in turn: letters, ' ', '\b'.
  // True when Enter ended it, false when the time ran out.
  bool command_input(const std::string& keys, bool time_runs_out = false) {
    return input(keys, time_runs_out ? InputEnd::time_out : InputEnd::enter) == InputEnd::enter;
  }
  void key_wait() {
    trace("key wait");
    output(book_.wait_began(page_text(), PlayerWait::key));
  }
  // Hand the book only some of the keys (the last of each run, and the
  // last few before the input ends): faster, for fuzzing.
  void skip_keys_in_runs() { every_key_ = false; }
  // Every look with the page it saw and what it gave, for a failure's report.
  void keep_trace() { tracing_ = true; }
  const std::string& trace_text() const { return trace_; }
  // END's prompt on the bottom row of the screen as it is, and its key wait.
  void quit() { end_prompt(); }
  // Lines printed from the row below the echo, after an empty one,
  // scrolling what is above.
  void below_the_echo(const std::vector<std::string>& lines) {
    page_.locate(echo_end_row_, 0);
    print_empty_line();
    for (const std::string& line : lines) print_game_line(line);
  }
  std::string fresh_words(int count) {
    std::string line;
    for (int i = 0; i < count; ++i) line += (i ? " " : "") + next_word();
    return line;
  }
  const Page& page() const { return page_; }

 private:
  // --- the game's text ---------------------------------------------------------------

  // A word of the game: five small letters starting with q, x or z, each
  // printed once; a title word starts with "h" and is printed on every
  // command screen.
  static bool is_word(const std::string& token) {
    return token.size() == 5 && std::string("qxzh").find(token[0]) != std::string::npos &&
           std::all_of(token.begin(), token.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
  }
  static bool is_number_word(const std::string& token) {
    return token.size() == 9 && token[2] == ':' && token[5] == '.';
  }
  std::string next_word() {
    int n = word_counter_++;
    std::string w(1, "qxz"[n % 3]);
    n /= 3;
    for (int i = 0; i < 4; ++i, n /= 26) w += static_cast<char>('a' + n % 26);
    return w;
  }
  // Looks like a reading of the clock, but is the game's own, in digits
  // the clock never shows.
  std::string next_number() {
    int n = number_counter_++;
    std::string digits;
    for (int i = 0; i < 7; ++i, n /= 5) digits += static_cast<char>('5' + n % 5);
    return digits.substr(0, 2) + ":" + digits.substr(2, 2) + "." + digits.substr(4, 3);
  }
  // A line of the game: words, now and then a number that looks like the
  // clock (never where the clock stands), frame characters, or only frame.
  std::string random_line() {
    std::string line(static_cast<size_t>(c_.chance(30) ? c_.pick(30) : 0), ' ');
    if (c_.chance(8)) {
      // A rule or frame with no words at all.
      static const char* const frames[] = {"*****", "/\\/\\", "| | |", "|", "* * *"};
      line += frames[c_.pick(5)];
      return line;
    }
    const int tokens = 1 + c_.pick(12);
    for (int i = 0; i < tokens; ++i) {
      std::string token;
      const int kind = c_.pick(20);
      if (kind == 0)
        token = "*";
      else if (kind == 1)
        token = "|";
      else if (kind == 2 && (line.size() + 10 <= clock_column || line.size() >= clock_column + 17))
        token = next_number();
      else
        token = next_word();
      if (line.size() + (line.empty() ? 0 : 1) + token.size() > page_columns) break;
      if (!line.empty() && line.back() != ' ') line += ' ';
      line += token;
    }
    // Now and then a row that fills the width exactly.
    if (c_.chance(10) && line.size() < page_columns) line += std::string(page_columns - line.size(), ' ');
    if (c_.chance(10) && line.size() < page_columns) line += std::string(page_columns - line.size() - 1, ' ') + "*";
    return line;
  }

  // --- the pieces of a play ----------------------------------------------------------

  void introduction() {
    const int lines = 1 + c_.pick(10);
    for (int i = 0; i < lines; ++i) print_game_line(random_line());
    print_empty_line();
    print_game_line("press any key");
    key_wait();
    clear_screen();
    print_empty_line();
    print_empty_line();
    key_wait();
    clear_screen();
  }

  void command_screen() {
    // Rows 1 to 3 are empty in the game; here they may hold text that
    // changes every turn, so that the clock stands on words.
    for (int r = 0; r < 3; ++r) {
      if (c_.chance(15))
        print_game_line(random_line());
      else
        print_empty_line();
    }
    // The title, the same on every command screen.
    page_.print_line(std::string(23, ' ') + std::string(32, '_'), true, [](size_t) { return owner_other; });
    print_game_line(std::string(22, ' ') + "/ hsleu hwrit" + std::string(19, ' ') + "\\");
    print_empty_line();
    const int lines = c_.pick(12);
    for (int i = 0; i < lines; ++i) {
      if (c_.chance(20))
        print_empty_line();
      else
        print_game_line(random_line());
    }
    print_empty_line();
    print_prompt();
  }

  // A reading as the countdown prints it, in the digits 0 to 4: its shape
  // chosen once for an input (now and then past the deadline, or too wide
  // for its fields), its digits moving on with each pass.
  struct ClockShape {
    bool wide_minutes, negative_minutes, negative_seconds;
    int start;
  };
  ClockShape clock_shape() {
    return {c_.chance(5), c_.chance(10), c_.chance(10), c_.pick(250)};
  }
  static std::string clock_reading(const ClockShape& shape, int pass) {
    int n = shape.start * 7919 + pass;
    auto digits = [&](int count) {
      std::string d;
      for (int i = 0; i < count; ++i, n /= 5) d += static_cast<char>('0' + n % 5);
      while (d.size() > 1 && d[0] == '0') d.erase(0, 1);
      return d;
    };
    std::string seconds = digits(3);
    seconds = digits(2) + "." + seconds.append(3, '0').substr(0, 3);
    std::string minutes = digits(shape.wide_minutes ? 4 : 2);
    if (shape.negative_minutes) minutes = "-" + minutes;
    if (shape.negative_seconds) seconds = "-" + seconds;
    auto field = [](const std::string& value, size_t width) {
      return value.size() > width ? "%" + value : std::string(width - value.size(), ' ') + value;
    };
    return " " + field(minutes, 3) + ":" + field(seconds, 6);
  }

  // The command input's passes. Each pass restores the saved screen,
  // prints the echo after the prompt, reads one key event, then prints the
  // clock. The hooks announce the input at the second empty read in a row
  // and hand the book every key read from then on.
  enum class InputEnd { enter, time_out, cleared };
  InputEnd input(const std::string& keys, InputEnd how) {
    const Page saved = page_;
    const int start_row = page_.row, start_col = page_.col;
    const ClockShape clock = clock_shape();
    std::string typed, shown;
    int empty_reads = 0;
    size_t next_key = 0;
    const int clear_at = how == InputEnd::cleared ? c_.pick(static_cast<int>(keys.size()) + 3) : -1;
    const size_t time_out_at = how == InputEnd::time_out ? keys.size() / 2 : keys.size() + 1;
    // A pass as far as its key read: the saved screen, the echo after the
    // prompt. Passes nobody looks at are not drawn: the next one draws over
    // them.
    auto draw = [&](const std::string& echo) {
      page_ = saved;
      page_.locate(start_row, start_col);
      page_.print_line(echo, true, [](size_t) { return owner_echo; });
      echo_end_row_ = page_.row;
    };
    auto last_pass = [&](int pass, const std::string& echo) {
      draw(echo);
      page_.locate(1, 31);
      page_.print_line(clock_reading(clock, pass), true, [](size_t) { return owner_clock; });
    };
    for (int pass = 0; pass < 4000; ++pass) {
      if (pass == clear_at) {
        draw(typed);
        clear_screen();
        return InputEnd::cleared;
      }
      // Idle passes before the first key and now and then between runs of
      // keys. No player types on for long without a pause of two passes
      // (each key is a press and a release), so a few keys at most come
      // before the input is announced, and Enter never does.
      const bool all_typed = next_key >= keys.size();
      const bool new_run = next_key == 0 || (!all_typed && keys[next_key] != keys[next_key - 1]);
      const bool idle = !command_wait_open_ && (all_typed || next_key >= 3)
                            ? true
                            : !all_typed && new_run && c_.chance(pass < 2 ? 70 : 30);
      shown = typed;
      if (idle) {
        if (++empty_reads >= 2 && !command_wait_open_) {
          command_wait_open_ = true;
          draw(typed);
          trace("command wait");
          output(book_.wait_began(page_text(), PlayerWait::command));
        }
      } else {
        empty_reads = 0;
        const char key = all_typed ? '\r' : keys[next_key++];
        // The hooks hand the book every key; a play that skips some (to
        // go faster) still gives it the last key of each run and the last
        // few before the input ends.
        const bool run_end = next_key >= keys.size() || keys[next_key] != key;
        const bool near_end = next_key + 2 >= time_out_at || (clear_at >= 0 && clear_at - pass <= 2);
        if (command_wait_open_ && (every_key_ || key == '\r' || run_end || near_end)) {
          draw(typed);
          if (key == '\r') trace("key read (Enter)");
          book_.key_read(page_text());
        }
        if (key == '\r') {
          // Enter: the command is what the echo shows, trimmed as the game
          // trims it. The pass goes on to print the clock.
          const size_t first = typed.find_first_not_of(' ');
          expected_command_ =
              first == std::string::npos ? "" : typed.substr(first, typed.find_last_not_of(' ') - first + 1);
          expecting_command_ = true;
        } else if (key == '\b') {
          if (!typed.empty()) typed.pop_back();
        } else {
          typed += key;
        }
      }
      if (next_key >= time_out_at) {
        last_pass(pass, shown);
        expecting_command_ = false;
        return InputEnd::time_out;
      }
      if (expecting_command_) {
        last_pass(pass, shown);
        return InputEnd::enter;
      }
    }
    last_pass(4000, typed);
    return InputEnd::time_out;
  }

  // Keys in runs of one key, so that a choice or two make a command long
  // enough to scroll the screen; Backspace among them.
  std::string random_keys() {
    std::string keys;
    const int kind = c_.pick(100);
    const int runs = kind < 70 ? c_.pick(6) : 3 + c_.pick(8);
    const int longest = kind < 70 ? 3 : kind < 85 ? 30 : 120;
    for (int i = 0; i < runs && c_.more(); ++i) {
      const int k = c_.pick(30);
      const char key = k < 26 ? static_cast<char>('A' + k) : k < 28 ? ' ' : '\b';
      keys += std::string(static_cast<size_t>(1 + c_.pick(longest)), key);
    }
    return keys;
  }

  // END's prompt on the bottom row, which no line end scrolls.
  void end_prompt() {
    page_.cells[page_rows - 1].fill(' ');
    page_.owners[page_rows - 1].fill(owner_none);
    page_.locate(page_rows - 1, 0);
    page_.print("press any key", false, [](size_t) { return owner_other; });
    key_wait();
    ended_ = true;
  }

  void time_runs_out() {
    clear_screen();
    for (int i = 0; i < 3; ++i) print_game_line(fresh_words(1 + c_.pick(8)));
    end_prompt();
  }

  void reply_lines(int most) {
    const int lines = 1 + c_.pick(c_.chance(20) ? most : 6);
    for (int i = 0; i < lines; ++i) {
      if (c_.chance(15))
        print_empty_line();
      else
        print_game_line(random_line());
    }
  }

  void turn() {
    clear_screen();
    command_screen();
    const std::string keys = random_keys();
    const int end = c_.pick(100);
    const InputEnd how = end < 4 ? InputEnd::time_out : end < 7 ? InputEnd::cleared : InputEnd::enter;
    const InputEnd ended = input(keys, how);
    if (ended == InputEnd::time_out) time_runs_out();
    if (ended != InputEnd::enter) return;
    const int reply = c_.pick(100);
    if (reply < 35) return;  // none: the next turn clears the screen
    if (reply < 45) {
      // One line where the cursor stands after the clock (row 3), and no
      // key wait. The game's row 3 is blank unless a long echo scrolled
      // the screen, and a row of its own text written over is another case.
      if (page_.cells[static_cast<size_t>(page_.row)] == Page().cells[0]) print_game_line(random_line());
      return;
    }
    if (reply < 50) {
      end_prompt();  // QUIT: END on the screen as it is
      return;
    }
    if (reply < 60) {
      // Not the game's way, but a program's: the reply below the echo,
      // after an empty line (a row right below an echo could as well be
      // its end), scrolling the screen and the clock with it; not so far
      // that nothing with words is left of what was there.
      page_.locate(echo_end_row_, 0);
      print_empty_line();
      reply_lines(8);
    } else {
      clear_screen();
      reply_lines(30);
    }
    if (c_.chance(60)) {
      print_empty_line();
      print_game_line("press any key");
    }
    key_wait();
  }

  // --- looks and what they gave ------------------------------------------------------

  void note_whole_words() {
    // A word's cells are on one row, side by side.
    for (const auto& row : page_.owners)
      for (size_t c = 0; c < row.size();) {
        const int owner = row[c];
        size_t end = c + 1;
        while (end < row.size() && row[end] == owner) ++end;
        if (owner > 0 && static_cast<int>(end - c) == words_[static_cast<size_t>(owner - 1)].length)
          words_[static_cast<size_t>(owner - 1)].shown = true;
        c = end;
      }
  }

  // The page as the book reads it, rebuilt in place.
  const PageText& page_text() {
    page_text_.rows.resize(page_rows);
    for (size_t r = 0; r < page_rows; ++r) {
      // A plain loop: in the fuzz build the model has no coverage
      // feedback, but the library's search would have (a callback a cell).
      const auto& cells = page_.cells[r];
      size_t length = page_columns;
      while (length > 0 && cells[length - 1] == ' ') --length;
      page_text_.rows[r].assign(cells.data(), length);
    }
    page_text_.cursor_row = page_.row;
    page_text_.columns = page_columns;
    return page_text_;
  }

  void trace(const char* what) {
    if (!tracing_) return;
    const PageText page = page_.text();
    trace_ += std::string("=== ") + what + ", cursor on row " + std::to_string(page.cursor_row) + "\n";
    for (const std::string& row : page.rows) trace_ += "|" + row + "\n";
  }

  void output(const TranscriptBook::Output& out) {
    if (tracing_) trace_ += "--- gave:\n" + out.text + (out.has_command ? "\n--- command: " + out.command : "") + "\n";
    note_whole_words();
    text_ += out.text;
    spoken_ += out.spoken;
    spoken_pieces_.push_back(out.spoken);
    if (out.has_command) commands_.push_back(out.command);
    if (expecting_command_) {
      if (!out.has_command)
        failures_.push_back("the command \"" + expected_command_ + "\" was not read");
      else if (out.command != expected_command_)
        failures_.push_back("the command \"" + expected_command_ + "\" was read as \"" + out.command + "\"");
      expecting_command_ = false;
    }
  }

  // The stream's tokens (split at blanks and line ends), sorted.
  static std::vector<std::string_view> sorted_tokens(const std::string& stream) {
    std::vector<std::string_view> tokens;
    for (size_t at = 0; at < stream.size();) {
      if (stream[at] == ' ' || stream[at] == '\n') {
        ++at;
        continue;
      }
      size_t end = stream.find_first_of(" \n", at);
      if (end == std::string::npos) end = stream.size();
      tokens.emplace_back(stream.data() + at, end - at);
      at = end;
    }
    std::sort(tokens.begin(), tokens.end());
    return tokens;
  }

  // Calls `line` with each line of `text`, without its line end.
  template <class Line>
  static void for_each_line(const std::string& text, Line line) {
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      line(std::string_view(text).substr(at, end - at));
      at = end + 1;
    }
  }

  void check_streams(std::vector<std::string>& out) const {
    const std::string cue(key_wait_cue);
    for (const auto& [name, stream] : {std::pair<const char*, const std::string&>{"text", text_}, {"spoken", spoken_}}) {
      std::string cleaned = stream;
      for (size_t at; (at = cleaned.find(cue)) != std::string::npos;) cleaned.erase(at, cue.size());
      if (cleaned.find_first_of("01234") != std::string::npos)
        out.push_back(std::string(name) + ": a digit of the clock came out");
      if (std::any_of(cleaned.begin(), cleaned.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
        out.push_back(std::string(name) + ": the echo came out as text");
      const std::vector<std::string_view> tokens = sorted_tokens(cleaned);
      for (size_t i = 0; i < tokens.size();) {
        size_t same = i + 1;
        while (same < tokens.size() && tokens[same] == tokens[i]) ++same;
        const std::string token(tokens[i]);
        if ((is_word(token) || is_number_word(token)) && same - i > 1)
          out.push_back(std::string(name) + ": \"" + token + "\" came out " + std::to_string(same - i) + " times");
        i = same;
      }
      for (const Word& word : words_)
        if (word.shown && !std::binary_search(tokens.begin(), tokens.end(), std::string_view(word.text))) {
          out.push_back(std::string(name) + ": \"" + word.text + "\" was shown whole and never came out");
          break;
        }
    }
    // The title's rule is drawn on every command screen and given once.
    int rules = 0;
    for_each_line(text_, [&](std::string_view line) { rules += line.find('_') != std::string_view::npos; });
    if (rules > 1) out.push_back("text: the title's rule came out " + std::to_string(rules) + " times");
    for (const std::string& piece : spoken_pieces_)
      for_each_line(piece, [&](std::string_view line) {
        if (line.empty() || line == "> " || std::string(line) + "\n" == cue) return;
        if (std::none_of(line.begin(), line.end(), [](unsigned char ch) { return std::isalnum(ch) != 0; }))
          out.push_back("spoken: a line of only punctuation: \"" + std::string(line) + "\"");
      });
  }

  Chooser& c_;
  Page page_;
  TranscriptBook book_;
  bool command_wait_open_ = false;
  bool ended_ = false;
  bool every_key_ = true;
  PageText page_text_;
  bool tracing_ = false;
  std::string trace_;
  int echo_end_row_ = 0;
  int word_counter_ = 0, number_counter_ = 0;
  std::vector<Word> words_;
  std::vector<int> line_owners_;
  std::string text_, spoken_;
  std::vector<std::string> spoken_pieces_, commands_, failures_;
  std::string expected_command_;
  bool expecting_command_ = false;
};

}  // namespace screen_play
