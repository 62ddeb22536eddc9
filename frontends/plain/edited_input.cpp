#include "frontends/plain/edited_input.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "frontends/plain/editor_keys.h"
#include "frontends/plain/line_editor.h"
#include "runtime/platform/process.h"

namespace {

using Clock = std::chrono::steady_clock;

// An ESC with nothing after it for this long was the Escape key alone (and
// is dropped); a key's sequence that comes in pieces over a slow link gets
// this long to be whole.
constexpr auto escape_wait = std::chrono::milliseconds(500);
// At the end of the process the terminal is waited for this long (another
// thread may be in the middle of a write to it).
constexpr auto give_back_wait = std::chrono::milliseconds(1000);

struct SetAside {
  std::string prompt;
  std::wstring typed;
  size_t cursor = 0;
};

// The editor and standard output are one terminal: `terminal` is held for
// every write to it and every key given to the editor, by whichever thread.
// The main thread alone waits for keys, and never while it holds it.
struct EditedInput {
  std::mutex terminal;
  LineEditor editor;
  TextWriter write = nullptr;
  void (*wake)() = nullptr;
  // Under `terminal`:
  bool editing = false;                 // a line is on the screen, being edited
  std::string open_line;                // the stream's text after its last line end, not written yet
  std::optional<SetAside> aside;        // a line a dialog put aside
  std::optional<SetAside> resumed;      // ... to be edited on at the next line
  // Main thread only:
  EditorKeys keys;
  std::deque<std::wstring> pending;     // keys read and not yet given to the editor
  Clock::time_point escape_deadline{};  // when a half-read sequence is given up
  // From signal handlers:
  std::atomic<bool> resized{false};
  std::atomic<bool> continued{false};   // back from Ctrl+Z: the shell had the terminal
  termios saved_modes{};                // the terminal's modes before the editor
  bool have_saved_modes = false;
};

EditedInput edited;

// --- signals and the end of the process --------------------------------------------

void on_resize(int) {
  edited.resized.store(true);
  edited.wake();
}

void on_continue(int) {
  edited.continued.store(true);
  edited.wake();
}

// Async-signal-safe: the modes back, then the signal's own end.
void on_crash(int sig) {
  if (edited.have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &edited.saved_modes);
  signal(sig, SIG_DFL);
  raise(sig);
}

// The line being edited is left as it is on the screen, the next row
// begun, and the terminal's modes put back. The terminal is kept held:
// nothing is written to it after this.
void give_back_terminal(int) {
  const auto until = Clock::now() + give_back_wait;
  bool held = edited.terminal.try_lock();
  while (!held && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    held = edited.terminal.try_lock();
  }
  if (held) {
    if (edited.editing) {
      edited.editor.end(true);
      edited.editing = false;
    } else if (!edited.open_line.empty()) {
      edited.write(edited.open_line + "\n");
      edited.open_line.clear();
    }
  }
  if (edited.have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &edited.saved_modes);
}

void install_signal_handlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_resize;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = on_continue;
  sigaction(SIGCONT, &action, nullptr);
  // SIGFPE belongs to the program (a division by zero is a BASIC error).
  action.sa_handler = on_crash;
  action.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGQUIT}) sigaction(sig, &action, nullptr);
}

// --- the line being edited (under `terminal`) ----------------------------------------------

void begin_line() {
  EditedInput& s = edited;
  if (s.resumed) {
    s.editor.begin(s.resumed->prompt, s.resumed->typed, s.resumed->cursor);
    s.resumed.reset();
  } else {
    s.editor.begin(s.open_line);
    s.open_line.clear();
  }
  s.editing = true;
}

// After Ctrl+Z and fg the terminal has the shell's modes: the line starts
// again where the cursor is, as it was.
void serve_signals() {
  EditedInput& s = edited;
  if (s.resized.exchange(false)) s.editor.resized();
  if (!s.continued.exchange(false) || !s.editing) return;
  SetAside line{s.editor.prompt(), s.editor.typed(), s.editor.cursor()};
  s.editor.end(false);
  s.editor.begin(line.prompt, line.typed, line.cursor);
}

// The keys read so far, until one ends the line.
std::optional<LineReader::Result> give_keys(std::string& line, bool& cut, bool command) {
  EditedInput& s = edited;
  while (!s.pending.empty()) {
    const std::wstring key = std::move(s.pending.front());
    s.pending.pop_front();
    const LineEditor::Outcome outcome = s.editor.take(key);
    if (outcome == LineEditor::Outcome::editing) continue;
    s.editing = false;
    if (outcome == LineEditor::Outcome::end) {
      s.editor.end(true);
      return LineReader::Result::end;
    }
    line = text_of_bytes(utf8_of(s.editor.line()));
    cut = cut_to_line_limit(line);
    if (command && !line.empty()) s.editor.remember(s.editor.line());
    return LineReader::Result::line;
  }
  return std::nullopt;
}

// --- waiting for keys (main thread, not holding the terminal) -------------------------------

enum class Waited { keys, interrupted, end };

Waited wait_for_keys(int interrupt_fd) {
  EditedInput& s = edited;
  int timeout = -1;
  if (s.keys.waiting()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(s.escape_deadline - Clock::now());
    timeout = static_cast<int>(std::max<int64_t>(left.count(), 0));
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {interrupt_fd, POLLIN, 0}};
  const int ready = poll(fds, interrupt_fd >= 0 ? 2 : 1, timeout);
  if (ready < 0) return errno == EINTR ? Waited::keys : Waited::end;
  if (ready == 0) {
    s.keys.give_up();
    return Waited::keys;
  }
  if (interrupt_fd >= 0 && (fds[1].revents & POLLIN)) return Waited::interrupted;
  if (fds[0].revents == 0) return Waited::keys;
  char bytes[4096];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Waited::keys;
  if (n <= 0) return Waited::end;
  std::vector<std::wstring> keys;
  s.keys.take(bytes, static_cast<size_t>(n), keys);
  for (auto& key : keys) s.pending.push_back(std::move(key));
  if (s.keys.waiting()) s.escape_deadline = Clock::now() + escape_wait;
  return Waited::keys;
}

}  // namespace

bool start_edited_input(TextWriter write, void (*wake)()) {
  EditedInput& s = edited;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  s.have_saved_modes = tcgetattr(STDIN_FILENO, &s.saved_modes) == 0;
  if (!s.have_saved_modes || !s.editor.open(stdin, stdout)) return false;
  s.write = write;
  s.wake = wake;
  add_exit_observer(give_back_terminal);
  install_signal_handlers();
  return true;
}

void write_around_edited_line(const std::string& utf8) {
  EditedInput& s = edited;
  const size_t last_end = utf8.rfind('\n');
  std::string whole = last_end == std::string::npos ? std::string() : utf8.substr(0, last_end + 1);
  const std::string tail = utf8.substr(last_end == std::string::npos ? 0 : last_end + 1);
  std::lock_guard<std::mutex> hold(s.terminal);
  if (!whole.empty()) {
    if (s.editing) {
      s.editor.hide();
    } else if (!s.open_line.empty()) {
      // A prompt that no line took (the time ran out at it) keeps its row.
      whole.insert(0, s.open_line + "\n");
      s.open_line.clear();
    }
    s.write(whole);
    if (s.editing) s.editor.show();
  }
  if (tail.empty()) return;
  if (!s.editing && !s.open_line.empty()) s.write(s.open_line + "\n");
  s.open_line = tail;
}

LineReader::Result next_edited_line(std::string& line, bool& cut, int interrupt_fd, bool command) {
  EditedInput& s = edited;
  cut = false;
  {
    std::lock_guard<std::mutex> hold(s.terminal);
    serve_signals();
    if (!s.editing) begin_line();
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(s.terminal);
      if (auto result = give_keys(line, cut, command)) return *result;
    }
    const Waited waited = wait_for_keys(interrupt_fd);
    if (waited == Waited::interrupted) return LineReader::Result::interrupted;
    if (waited == Waited::end) {
      std::lock_guard<std::mutex> hold(s.terminal);
      s.editor.end(true);
      s.editing = false;
      return LineReader::Result::end;
    }
  }
}

void set_edited_line_aside() {
  EditedInput& s = edited;
  std::lock_guard<std::mutex> hold(s.terminal);
  if (!s.editing) return;
  s.aside = SetAside{s.editor.prompt(), s.editor.typed(), s.editor.cursor()};
  s.editor.hide();
  s.editor.end(false);
  s.editing = false;
}

void bring_back_edited_line() {
  EditedInput& s = edited;
  std::lock_guard<std::mutex> hold(s.terminal);
  if (!s.aside) return;
  s.resumed = std::move(s.aside);
  s.aside.reset();
}
