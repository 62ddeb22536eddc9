#include "frontends/plain/plain_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontends/plain/edited_input.h"
#include "frontends/plain/line_reader.h"
#include "frontends/transcript/transcript.h"
#include "runtime/core/message_box.h"
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/platform/clock.h"

namespace {

constexpr int no_wait = -1;

struct BoxRequest {
  std::atomic<int> answer{-1};
};

// The main thread reads standard input and hands keys to the game; the
// program thread writes the game's text (through the transcript) and says
// when it waits. Signal handlers and the other threads only set these and
// wake the main thread through the pipe.
struct PlainState {
  std::atomic<int> pending_wait{no_wait};       // a PlayerWait not yet served
  std::atomic<BoxRequest*> box_request{nullptr};
  std::atomic<bool> output_gone{false};         // standard output was closed
  std::atomic<bool> prompt_open{false};         // "> " is the last thing written, its line not ended
  int wake_pipe[2] = {-1, -1};
  pthread_t main_thread{};
  bool input_is_terminal = false;
  bool input_edited = false;  // lines are edited in the terminal (edited_input.h)
};

PlainState plain;

void wake_main_thread() {
  if (plain.wake_pipe[1] < 0) return;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(plain.wake_pipe[1], &byte, 1);
}

void drain_wake_pipe() {
  char drain[64];
  while (read(plain.wake_pipe[0], drain, sizeof drain) > 0) {
  }
}

void end_the_game() {
  shared_flags.exit_request.fetch_or(1);
  wake_main_thread();
}

void on_end_signal(int) { end_the_game(); }

void write_stdout(const std::string& text) {
  size_t done = 0;
  while (done < text.size() && !plain.output_gone.load()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // Nobody reads any more: the game ends as a closed window ends it.
      plain.output_gone.store(true);
      end_the_game();
    }
  }
}

// The transcript stream, on standard output.
// Ends the prompt's line if it is still open; true if it was.
bool end_prompt_line(bool write_line_end) {
  if (!plain.prompt_open.exchange(false)) return false;
  if (write_line_end) write_stdout("\n");
  return true;
}

class StandardOutput : public TranscriptSink {
 public:
  void text(const std::string& utf8) override {
    if (plain.input_edited) {
      write_around_edited_line(utf8);
      return;
    }
    // Text that comes while the prompt waits (the time ran out at it)
    // starts on a line of its own.
    end_prompt_line(true);
    write_stdout(utf8);
    if (utf8.size() >= 2 && utf8.compare(utf8.size() - 2, 2, "> ") == 0) plain.prompt_open.store(true);
  }
  bool spoken() const override { return true; }
  void waiting(PlayerWait kind) override {
    plain.pending_wait.store(static_cast<int>(kind));
    wake_main_thread();
  }
};

StandardOutput standard_output;

// --- the front end's own commands -----------------------------------------------------

constexpr const char* command_help =
    "/time  the time left on the clock\n"
    "/help  this list\n"
    "/quit  end the game\n";
constexpr const char* editing_help =
    "A line goes to the game when you press Enter. Until then the arrow keys,\n"
    "Home, End, Backspace and Delete edit it; Up and Down bring back earlier\n"
    "commands.\n";
constexpr const char* terminal_editing_help =
    "A line goes to the game when you press Enter; until then Backspace\n"
    "and the other keys of your terminal edit it.\n";

// Returns false for /quit.
bool run_own_command(const std::string& line) {
  std::string word = line;
  while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back()))) word.pop_back();
  std::string answer;
  if (word == "/quit") {
    end_the_game();
    return false;
  }
  if (word == "/time")
    answer = time_left_text() + "\n";
  else if (word == "/help")
    answer = std::string(command_help) + (plain.input_edited ? editing_help : terminal_editing_help);
  else
    answer = "There is no command " + word + "; /help lists them.\n";
  transcript_note(answer);
  return true;
}

// --- keys -----------------------------------------------------------------------------

// The game reads one key event per pass of its input loop; every key of
// the line is queued at once and taken in turn. Only presses are sent: the
// game acts on presses, and each release would cost it another pass.
void type_line(const std::string& line) {
  for (unsigned char c : line)
    if (c >= 32 && c < 127) key_down(c);
  key_down(key::enter);
}

// --- reading lines -----------------------------------------------------------------------

LineReader input(STDIN_FILENO);

enum class LineFor { command, key, dialog };

void serve_box_request();

// A line from the terminal's editor, or from the input as it comes.
LineReader::Result read_line(LineFor purpose, std::string& line, bool& cut) {
  if (plain.input_edited) return next_edited_line(line, cut, plain.wake_pipe[0], purpose == LineFor::command);
  const LineReader::Result got = input.next(line, plain.wake_pipe[0]);
  cut = input.last_line_cut();
  return got;
}

// The next line for the game or a dialog: front-end commands are answered
// on the way, and a dialog raised meanwhile is served first. False at the
// end of input, on /quit, or when the program is ending.
bool next_line(LineFor purpose, std::string& line) {
  for (;;) {
    if (shutdown_under_way()) return false;
    bool cut = false;
    const LineReader::Result got = read_line(purpose, line, cut);
    if (got == LineReader::Result::interrupted) {
      drain_wake_pipe();
      if (purpose != LineFor::dialog) serve_box_request();
      continue;
    }
    if (got == LineReader::Result::end) {
      // The prompt's line is ended, so that whatever comes after the game
      // (a shell's prompt) starts on a line of its own (the editor ends
      // its own).
      end_prompt_line(!plain.input_edited);
      if (input.gave_up_on_input())
        transcript_note("(The input ran on for 256 MiB with no line end; it is taken as ended.)\n");
      end_the_game();
      return false;
    }
    // Lines typed at a terminal show themselves; on a pipe the prompt's
    // line is ended here, so that the output reads as it would on screen.
    end_prompt_line(!plain.input_is_terminal);
    if (cut)
      transcript_note("(That line was longer than " + std::to_string(max_line_bytes) +
                      " bytes; the rest of it was left out.)\n");
    if (purpose == LineFor::dialog || line.empty() || line[0] != '/') return true;
    transcript_command(line);
    if (!run_own_command(line)) return false;
    if (purpose == LineFor::command) transcript_note("> ");
  }
}

// --- dialogs ----------------------------------------------------------------------------------

void serve_box_request() {
  BoxRequest* request = plain.box_request.exchange(nullptr);
  if (request == nullptr) return;
  std::string line;
  int answer = box_failed;
  // A command half typed waits below the question and its answer.
  set_edited_line_aside();
  while (answer == box_failed && next_line(LineFor::dialog, line)) {
    const char first = line.empty() ? 'y' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    if (first == 'y') answer = button_yes;
    if (first == 'n') answer = button_no;
    if (answer == box_failed) transcript_note("[y/n] ");
  }
  bring_back_edited_line();
  request->answer.store(answer);
}

// The error dialog and the critical boxes as text: the caption, the text
// and the question; the answer is a line (y or n, Enter for yes).
class PlainBoxes : public MessageBoxBackend {
 public:
  int show(const std::string& text, const std::string& caption, unsigned style) override {
    const bool question = (style & box_yes_no) != 0;
    transcript_note("[" + caption + "]\n" + text + "\n" + (question ? "[y/n] " : ""));
    if (!question) return button_ok;
    if (pthread_equal(pthread_self(), plain.main_thread)) return box_failed;
    BoxRequest request;
    plain.box_request.store(&request);
    wake_main_thread();
    for (;;) {
      const int answer = request.answer.load();
      if (answer >= 0) return answer;
      if (shutdown_under_way()) {
        BoxRequest* expected = &request;
        // Not taken yet: withdrawn. Taken: the main thread gives up on the
        // same flags, and answers.
        if (plain.box_request.compare_exchange_strong(expected, nullptr)) return box_failed;
      }
      sleep_ms(5);
    }
  }
};

PlainBoxes plain_boxes;

// --- the main thread --------------------------------------------------------------------

void serve_wait(PlayerWait kind) {
  std::string line;
  if (!next_line(kind == PlayerWait::command ? LineFor::command : LineFor::key, line)) return;
  if (kind == PlayerWait::command)
    type_line(line);
  else
    key_down(key::enter);
}

[[noreturn]] void run_plain() {
  for (;;) {
    serve_box_request();
    const int wait = plain.pending_wait.exchange(no_wait);
    if (wait != no_wait && !shutdown_under_way()) {
      serve_wait(static_cast<PlayerWait>(wait));
      continue;
    }
    pollfd fd{plain.wake_pipe[0], POLLIN, 0};
    poll(&fd, 1, -1);
    drain_wake_pipe();
  }
}

void install_signal_handlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_end_signal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  // A closed standard output shows as a failed write instead.
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void use_plain(RuntimeOptions& options) {
  if (pipe2(plain.wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    std::fputs("greyfallow: cannot make a pipe\n", stderr);
    std::exit(1);
  }
  // Set here, before any worker starts: the dialogs read it on other threads.
  plain.main_thread = pthread_self();
  plain.input_is_terminal = isatty(STDIN_FILENO) != 0;
  install_signal_handlers();
  plain.input_edited = start_edited_input(write_stdout, wake_main_thread);
  add_transcript_sink(&standard_output);
  set_message_box_backend(&plain_boxes);
  options.front_end = run_plain;
}
