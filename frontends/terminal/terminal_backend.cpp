#include "frontends/terminal/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/terminal/terminal_keys.h"
#include "frontends/terminal/terminal_view.h"
#include "runtime/core/front_end_wake.h"
#include "runtime/core/message_box.h"
#include "runtime/core/shared_flags.h"
#include "runtime/display/cp437.h"
#include "runtime/display/frame_production.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/screen/text_cells.h"

// Last, because it defines function-like macros with common names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

// --- State shared with other threads and signal handlers -----------------------

struct BoxRequest {
  const std::string* text;
  const std::string* caption;
  unsigned style;
  std::atomic<int> answer{-1};
};

// The terminal belongs to the main thread. Other threads and signal
// handlers only set these and wake it through the pipe.
struct Shared {
  std::atomic<bool> installed{false};     // use_terminal was called
  std::atomic<bool> running{false};       // the front end has the terminal (from just before it changes it)
  std::atomic<bool> start_failed{false};  // it never will
  std::atomic<bool> exit_pending{false};  // the process is ending: give the terminal back
  std::atomic<bool> restoring{false};     // the terminal is being given back; the game no longer draws
  std::atomic<bool> restored{false};      // the terminal is as it was before the game
  std::atomic<int> interrupts{0};         // SIGINT from outside: Break
  std::atomic<int> terminations{0};       // SIGTERM and SIGHUP
  std::atomic<BoxRequest*> box_request{nullptr};
  int wake_pipe[2] = {-1, -1};
  pthread_t main_thread{};
  // For a restore from a signal handler, where the library must not run.
  termios saved_modes{};
  bool have_saved_modes = false;
  char reset_bytes[512] = {};
  size_t reset_length = 0;
};

Shared shared;

void wake_main_thread() {
  if (shared.wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(shared.wake_pipe[1], &byte, 1);
  }
}

// Async-signal-safe: only write and tcsetattr.
void emergency_restore() {
  if (!shared.running.load() || shared.restored.load()) return;
  shared.restoring.store(true);
  if (shared.reset_length > 0) {
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, shared.reset_bytes, shared.reset_length);
  }
  if (shared.have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &shared.saved_modes);
  shared.restored.store(true);
}

void on_interrupt_signal(int) {
  shared.interrupts.fetch_add(1);
  wake_main_thread();
}

void on_terminate_signal(int sig) {
  if (shared.terminations.fetch_add(1) > 0) {
    // A second request while the orderly end is stuck: end now.
    emergency_restore();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  shared_flags.exit_request.store(1);
  wake_main_thread();
}

void on_crash_signal(int sig) {
  emergency_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

void install_signal_handlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_interrupt_signal;
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = on_terminate_signal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // SIGFPE belongs to the program (a division by zero is a BASIC error).
  action.sa_handler = on_crash_signal;
  action.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGQUIT}) sigaction(sig, &action, nullptr);
}

// --- Main-thread state -----------------------------------------------------------

void (*startup_hook)() = nullptr;
bool unicode_output = false;
int colour_count = 0;  // 0 monochrome, 8 or 16
short pair_of[16 * 8] = {};
short next_pair = 1;
TerminalFrame frame;
uint64_t last_frames_produced = ~0ull;
bool too_small = false;
bool suspended_by_us = false;
int notice_columns = -1, notice_rows = -1;
bool stdin_open = true;

wchar_t glyph(uint8_t c) {
  if (unicode_output) return static_cast<wchar_t>(cp437_to_unicode[c]);
  return (c >= 32 && c < 127) ? static_cast<wchar_t>(c) : (c == 0 || c == 255 ? L' ' : L'?');
}

// Pairs are made as colours are first used: an 8-colour terminal often has
// fewer pairs than the 64 combinations.
short colour_pair(short fg, short bg) {
  const int index = bg * 16 + fg;
  if (pair_of[index] != 0) return pair_of[index];
  if (next_pair >= COLOR_PAIRS) return 0;
  init_pair(next_pair, fg, bg);
  pair_of[index] = next_pair;
  return next_pair++;
}

void set_cell(WINDOW* win, int row, int col, wchar_t wc, uint8_t attribute, bool hidden) {
  const uint8_t fg_index = attribute & 15;
  const uint8_t bg_index = (attribute >> 4) & 7;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (colour_count >= 8) {
    const int16_t bg = background_colour(bg_index);
    TerminalColour fg = foreground_colour(fg_index, colour_count);
    if (hidden) fg = {bg, false};
    pair = colour_pair(fg.colour, bg);
    if (fg.bold) attrs |= A_BOLD;
  } else {
    if (bg_index != 0) attrs |= A_REVERSE;
    if (fg_index >= 8) attrs |= A_BOLD;
  }
  wchar_t text[2] = {hidden ? L' ' : wc, 0};
  cchar_t cell;
  setcchar(&cell, text, attrs, pair, nullptr);
  mvwadd_wch(win, row, col, &cell);
}

void remember_reset_bytes() {
  const char* names[] = {"sgr0", "op", "cnorm", "rmkx", "rmcup"};
  size_t used = 0;
  for (const char* name : names) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) continue;
    const size_t n = std::strlen(s);
    if (used + n >= sizeof shared.reset_bytes) break;
    std::memcpy(shared.reset_bytes + used, s, n);
    used += n;
  }
  shared.reset_length = used;
}

// The orderly way out: the library puts the terminal back itself.
// `restored` is set only once it is done: the process may end the moment
// an exit observer sees it.
void restore_terminal() {
  if (shared.restoring.exchange(true)) return;
  endwin();
  std::fflush(stdout);
  shared.restored.store(true);
}

[[noreturn]] void give_up_terminal_and_wait() {
  restore_terminal();
  for (;;) pause();
}

void set_program_suspended(bool on) {
  if (on == suspended_by_us) return;
  suspended_by_us = on;
  if (on)
    shared_flags.suspended.fetch_or(1);
  else
    shared_flags.suspended.fetch_and(static_cast<uint8_t>(~1u));
  request_line_event();
}

void show_too_small(int need_columns, int need_rows) {
  if (too_small && notice_columns == COLS && notice_rows == LINES) return;
  too_small = true;
  notice_columns = COLS;
  notice_rows = LINES;
  set_program_suspended(true);
  erase();
  const BoxLayout notice =
      layout_message_box(too_small_notice(COLS, LINES, need_columns, need_rows), "", box_ok, std::max(COLS, 20));
  for (size_t i = 0; i < notice.lines.size() && static_cast<int>(i) < LINES; ++i)
    mvaddnstr(static_cast<int>(i), 0, notice.lines[i].c_str(), COLS);
  curs_set(0);
  refresh();
}

// --- The display page --------------------------------------------------------------

// The display page as one copy: cells, size and cursor.
struct PageCopy {
  int32_t width = 0, height = 0;
  std::vector<uint16_t> cells;
  CursorView cursor;
};

// False when there is no text page to show, or the program is rebuilding
// the pages (then nothing of them may be read).
bool copy_display_page(PageCopy& copy) {
  if (!screen_begin_page_read()) return false;
  ImageRecord* page = screen.display_record.load(std::memory_order_acquire);
  const bool shown = page != nullptr && page->is_text && page->pixels != nullptr;
  if (shown) {
    copy.width = page->width;
    copy.height = page->height;
    copy.cells.resize(static_cast<size_t>(copy.width) * static_cast<size_t>(copy.height));
    for (size_t i = 0; i < copy.cells.size(); ++i) copy.cells[i] = load_cell(page->pixels + 2 * i);
    copy.cursor = cursor_view(page->cursor_col, page->cursor_row, page->cursor_visible, page->holding,
                              page->cursor_start, page->cursor_stop, copy.height);
  }
  screen_end_page_read();
  return shown;
}

void update_screen() {
  PageCopy page;
  if (!copy_display_page(page)) return;
  const int32_t width = page.width, height = page.height;
  if (COLS < width || LINES < height) {
    show_too_small(width, height);
    return;
  }
  if (too_small) {
    too_small = false;
    set_program_suspended(false);
    erase();
    frame.invalidate();
  }

  // In manual display the program shows the page only through its display
  // statement; between two of those it may hold a half-drawn screen.
  const uint64_t produced = frame_production.frames_produced.load(std::memory_order_acquire);
  const bool manual = shared_flags.autodisplay.load(std::memory_order_acquire) == 0;
  if (manual && frame.valid() && produced == last_frames_produced) return;
  last_frames_produced = produced;

  const bool phase = (frame_production.blink_counter.load(std::memory_order_relaxed) & 8) != 0;
  const bool full = !frame.valid();
  const std::vector<CellUpdate> changed = frame.changes(page.cells, width, height, phase);
  if (full) erase();
  for (const CellUpdate& u : changed) set_cell(stdscr, u.row, u.col, glyph(u.character), u.attribute, u.hidden);

  const CursorView& cursor = page.cursor;
  const bool cursor_changed = frame.cursor_changed(cursor);
  if (changed.empty() && !cursor_changed) return;
  const bool cursor_shown = cursor.visible && cursor.row >= 0 && cursor.row < height && cursor.col >= 0 &&
                            cursor.col < width;
  if (cursor_changed) {
    curs_set(cursor_shown ? (cursor.tall ? 2 : 1) : 0);
    leaveok(stdscr, cursor_shown ? FALSE : TRUE);
  }
  if (cursor_shown) move(cursor.row, cursor.col);
  refresh();
}

// --- Keys ----------------------------------------------------------------------------

bool resize_seen = false;

void deliver(const TerminalKey& key) {
  const std::vector<IntakeStep> steps = intake_steps(key);
  // While the terminal is too small the game waits; only Break gets through.
  if (too_small && !(steps.size() == 2 && steps[0].code == key::break_key)) return;
  apply_intake_steps(steps);
}

bool special_key(wint_t code, TerminalKey& out) {
  using K = TerminalKey::Kind;
  switch (code) {
    case KEY_UP: out = {K::extended, key::up}; return true;
    case KEY_DOWN: out = {K::extended, key::down}; return true;
    case KEY_LEFT: out = {K::extended, key::left}; return true;
    case KEY_RIGHT: out = {K::extended, key::right}; return true;
    case KEY_HOME: case KEY_FIND: out = {K::extended, key::home}; return true;
    case KEY_END: case KEY_SELECT: out = {K::extended, key::end}; return true;
    case KEY_PPAGE: out = {K::extended, key::page_up}; return true;
    case KEY_NPAGE: out = {K::extended, key::page_down}; return true;
    case KEY_IC: out = {K::extended, key::insert}; return true;
    case KEY_DC: out = {K::extended, key::del}; return true;
    case KEY_BACKSPACE: out = {K::character, 8}; return true;
    case KEY_ENTER: out = {K::character, 13}; return true;
    case KEY_BTAB: out = {K::back_tab, 0}; return true;
    default: break;
  }
  if (code >= static_cast<wint_t>(KEY_F(1)) && code <= static_cast<wint_t>(KEY_F(24))) {
    out = {K::function, static_cast<uint32_t>(code - KEY_F0)};
    return true;
  }
  return false;
}

// A sequence the terminal description does not know arrives as Esc and its
// bytes; it must not turn into Alt and typed letters.
void swallow_sequence(wint_t introducer) {
  wint_t c;
  if (introducer == 'O') {
    get_wch(&c);
    return;
  }
  for (int i = 0; i < 16; ++i) {
    if (get_wch(&c) == ERR) return;
    if (c >= 0x40 && c <= 0x7E) return;
  }
}

void read_keys() {
  if (!stdin_open) return;
  wint_t c;
  for (int r; (r = get_wch(&c)) != ERR;) {
    TerminalKey key;
    if (r == KEY_CODE_YES) {
      if (c == KEY_RESIZE) {
        resize_seen = true;
        continue;
      }
      if (special_key(c, key)) deliver(key);
      continue;
    }
    if (c == 27) {
      wint_t next;
      const int r2 = get_wch(&next);
      if (r2 == ERR) {
        deliver({TerminalKey::Kind::character, 27});
      } else if (r2 == KEY_CODE_YES) {
        if (special_key(next, key)) {
          key.alt = true;
          deliver(key);
        }
      } else if (next == '[' || next == 'O') {
        swallow_sequence(next);
      } else {
        deliver({TerminalKey::Kind::character, static_cast<uint32_t>(next), true});
      }
      continue;
    }
    deliver({TerminalKey::Kind::character, static_cast<uint32_t>(c)});
  }
}

void serve_interrupts() {
  while (shared.interrupts.load() > 0) {
    shared.interrupts.fetch_sub(1);
    deliver({TerminalKey::Kind::character, terminal_interrupt_character});
  }
}

// Readable with nothing to read: the terminal's input has ended (its pty
// was closed) and every read now returns at once with nothing.
bool input_at_end() {
  int waiting = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0;
}

// Sleeps until input or a wake-up (a new frame, a box, a signal), or for
// timeout_ms (-1: no limit). Callers have read all the input there was
// before they come here.
void wait_for_work(int timeout_ms) {
  pollfd fds[2] = {{shared.wake_pipe[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  const nfds_t count = stdin_open ? 2 : 1;
  if (poll(fds, count, timeout_ms) > 0) {
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (read(shared.wake_pipe[0], drain, sizeof drain) > 0) {
      }
    }
    const short in = stdin_open ? fds[1].revents : 0;
    if ((in & (POLLHUP | POLLERR | POLLNVAL)) || ((in & POLLIN) && input_at_end())) {
      // The terminal went away: end as a closed window does.
      stdin_open = false;
      shared_flags.exit_request.store(1);
    }
  }
}

// --- Message boxes -------------------------------------------------------------------

void draw_text(WINDOW* win, int row, int col, const std::string& text, int limit) {
  std::wstring wide;
  for (unsigned char c : text) wide.push_back(glyph(c));
  mvwaddnwstr(win, row, col, wide.c_str(), std::min<int>(limit, static_cast<int>(wide.size())));
}

WINDOW* draw_box(const BoxLayout& layout) {
  const int height = std::min(layout.height, LINES);
  const int width = std::min(layout.width, COLS);
  WINDOW* win = newwin(height, width, std::max(0, (LINES - height) / 2), std::max(0, (COLS - width) / 2));
  if (win == nullptr) return nullptr;
  if (colour_count >= 8)
    wbkgdset(win, static_cast<chtype>(COLOR_PAIR(colour_pair(COLOR_BLACK, COLOR_WHITE))) | ' ');
  else
    wbkgdset(win, A_REVERSE | ' ');
  werase(win);
  box(win, 0, 0);
  if (!layout.caption.empty()) draw_text(win, 0, 2, " " + layout.caption + " ", width - 4);
  for (size_t i = 0; i < layout.lines.size() && static_cast<int>(i) + 1 < height - 1; ++i)
    draw_text(win, static_cast<int>(i) + 1, 2, layout.lines[i], width - 4);
  const int buttons_col = std::max(1, (width - static_cast<int>(layout.buttons.size())) / 2);
  if (height >= 3) draw_text(win, height - 2, buttons_col, layout.buttons, width - 2);
  curs_set(0);
  wrefresh(win);
  return win;
}

// Modal on the main thread; the page is not updated while the box shows.
// It gives up (box_failed, which is 0) once the program is asked to end or
// the terminal goes away.
int run_box(const std::string& text, const std::string& caption, unsigned style) {
  int answer = 0;
  bool gave_up = false;
  while (answer == 0 && !gave_up) {
    WINDOW* win = draw_box(layout_message_box(text, caption, style, std::min(COLS - 2, 76)));
    bool redraw = false;
    while (answer == 0 && !gave_up && !redraw) {
      gave_up = shared.exit_pending.load() || shutdown_under_way() || !stdin_open;
      if (gave_up) break;
      if (shared.interrupts.load() > 0) {
        shared.interrupts.fetch_sub(1);
        answer = message_box_answer(terminal_interrupt_character, style);
      }
      wint_t c;
      for (int r; answer == 0 && (r = get_wch(&c)) != ERR;) {
        if (r == KEY_CODE_YES) {
          if (c == KEY_RESIZE) redraw = true;
          if (c == KEY_ENTER) answer = message_box_answer(13, style);
        } else {
          answer = message_box_answer(static_cast<uint32_t>(c), style);
        }
      }
      if (answer == 0 && !redraw) wait_for_work(50);
    }
    if (win) delwin(win);
  }
  if (gave_up && (shared.exit_pending.load() || shutdown_under_way())) return box_failed;
  // Put the screen back as it was under the box.
  touchwin(stdscr);
  frame.invalidate();
  last_frames_produced = ~0ull;
  update_screen();
  refresh();
  return answer;
}

void serve_box_request() {
  BoxRequest* request = shared.box_request.exchange(nullptr);
  if (request == nullptr) return;
  request->answer.store(run_box(*request->text, *request->caption, request->style));
}

class TerminalBoxes : public MessageBoxBackend {
 public:
  int show(const std::string& text, const std::string& caption, unsigned style) override {
    // Start-up is quick; a box raised before the terminal is ready waits.
    const int64_t start_deadline = clock_ms() + 5000;
    while (shared.installed.load() && !shared.running.load() && !shared.start_failed.load() &&
           clock_ms() < start_deadline)
      sleep_ms(5);
    if (!shared.running.load() || shared.restoring.load() || shared.exit_pending.load())
      return plain_.show(text, caption, style);
    if (pthread_equal(pthread_self(), shared.main_thread)) return run_box(text, caption, style);

    BoxRequest request{&text, &caption, style};
    shared.box_request.store(&request);
    wake_main_thread();
    for (;;) {
      const int answer = request.answer.load();
      if (answer >= 0) return answer;
      if (shared.exit_pending.load() || shared.restoring.load() || shutdown_under_way()) {
        BoxRequest* expected = &request;
        // Not taken yet: withdraw it. Taken: the box ends on exit_pending.
        if (shared.box_request.compare_exchange_strong(expected, nullptr)) return box_failed;
      }
      sleep_ms(5);
    }
  }

 private:
  ConsoleMessageBox plain_;
};

TerminalBoxes terminal_boxes;

// --- The end of the process ----------------------------------------------------------

void on_process_exit(int) {
  if (!shared.running.load() || shared.restored.load()) return;
  if (pthread_equal(pthread_self(), shared.main_thread)) {
    restore_terminal();
    return;
  }
  shared.exit_pending.store(true);
  wake_main_thread();
  const int64_t deadline = clock_ms() + 1000;
  while (!shared.restored.load() && clock_ms() < deadline) sleep_ms(2);
  // The main thread did not answer (stuck in a write to a stopped
  // terminal): put back what can be put back without it.
  emergency_restore();
}

bool utf8_codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

[[noreturn]] void cannot_start(const char* why) {
  shared.start_failed.store(true);
  std::fprintf(stderr, "greyfallow: %s\n", why);
  process_exit(1);
}

}  // namespace

void use_terminal(RuntimeOptions& options) {
  // Only the character type: numbers must keep their decimal point.
  const char* chosen = std::setlocale(LC_CTYPE, "");
  if (!utf8_codeset()) {
    // A session with no locale set at all is most often a UTF-8 terminal
    // reached over SSH; a locale set on purpose to something else is kept.
    const bool plain = chosen == nullptr || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0;
    if (plain) std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  unicode_output = utf8_codeset();
  shared.main_thread = pthread_self();
  shared.installed.store(true);
  set_message_box_backend(&terminal_boxes);
  options.front_end = run_terminal;
}

void set_terminal_startup_hook(void (*hook)()) { startup_hook = hook; }

void run_terminal() {
  shared.main_thread = pthread_self();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    cannot_start("no terminal to play in: standard input and output must be a terminal");
  if (pipe2(shared.wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) cannot_start("cannot make a pipe");
  // New frames wake the loop, which otherwise sleeps until a key or a signal.
  set_front_end_wake(wake_main_thread);
  shared.have_saved_modes = tcgetattr(STDIN_FILENO, &shared.saved_modes) == 0;
  // Every way out puts the terminal back from the moment it changes: the
  // exit observer and our signal handlers come first (the library would
  // otherwise install handlers of its own that call exit() while the other
  // threads run).
  add_exit_observer(on_process_exit);
  install_signal_handlers();
  shared.running.store(true);

  // An Esc key is told from the start of a key sequence by this pause.
  set_escdelay(25);
  if (newterm(nullptr, stdout, stdin) == nullptr) cannot_start("this terminal type is not known (check TERM)");
  remember_reset_bytes();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  typeahead(-1);
  if (has_colors() && start_color() == OK) colour_count = COLORS >= 16 ? 16 : (COLORS >= 8 ? 8 : 0);
  curs_set(0);
  leaveok(stdscr, TRUE);
  erase();
  refresh();
  if (startup_hook) startup_hook();

  for (;;) {
    if (shared.exit_pending.load()) give_up_terminal_and_wait();
    serve_interrupts();
    serve_box_request();
    read_keys();
    if (resize_seen) {
      resize_seen = false;
      frame.invalidate();
      last_frames_produced = ~0ull;
      clearok(curscr, TRUE);
    }
    update_screen();
    wait_for_work(-1);
  }
}
