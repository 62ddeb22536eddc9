/*
 * Turns the command line into one running front end. The parser sorts the words into known options
 * and kept ones and records the first mistake instead of acting on it, so choose_front_end alone
 * prints, exits or installs. That function goes in a fixed order: a bad option ends the process
 * first, then help, then version, and only after these is the transcript opened, argc/argv rebuilt
 * and a front end installed. An X display is probed only when neither the plain stream nor the
 * terminal was asked for.
 */
#include "frontends/front_end_choice.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "frontends/desktop/desktop.h"
#include "frontends/desktop/glut_window.h"
#include "frontends/desktop/x11_connection.h"
#include "frontends/plain/plain_front_end.h"
#include "frontends/terminal/terminal_backend.h"
#include "frontends/transcript/transcript_file.h"
#include "runtime/display/window_scale.h"
#include "runtime/platform/process.h"

#ifndef GREYFALLOW_VERSION
#error "GREYFALLOW_VERSION comes from the project's version in CMake"
#endif

namespace {

constexpr const char* option_terminal = "--terminal";
constexpr const char* option_plain = "--plain";
constexpr const char* option_transcript = "--transcript";
constexpr const char* option_help = "--help";
constexpr std::string_view option_version = "--version";
constexpr std::string_view option_scale = "--scale";

// A value of --scale: a whole number from 1 to 8, or "auto".
bool parse_scale_value(std::string_view text, int32_t& scale) {
  // The automatic choice is stored as a marker value, because no screen height is known while the
  // options are parsed.
  if (text == "auto") {
    scale = window_scale_automatic;
    return true;
  }
  int32_t value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "3x" parses as 3 but leaves end
  // short of the text's end and is refused. Empty text and numbers too large for int32_t are
  // refused here too, while "-1" parses and falls to the range check below.
  if (problem != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
  if (value < min_window_scale || value > max_window_scale) return false;
  // Written only on success: a refused value leaves the caller's scale as it was.
  scale = value;
  return true;
}

// --version, --scale N and --scale=N; a value taken moves i past it.
// False when argv[i] is none of them.
bool take_window_option(int argc, char** argv, int& i, FrontEndOptions& result) {
  const std::string_view word = argv[i];
  if (word == option_version) {
    result.version = true;
    return true;
  }
  std::string_view value;
  if (word == option_scale) {
    if (i + 1 >= argc) {
      // Still returns true, since the word was recognised; false would put it among the kept
      // arguments.
      if (result.error.empty()) result.error = "--scale needs a value: a whole number from 1 to 8, or auto";
      return true;
    }
    // i is the caller's loop index, so this step keeps the value from being read again as an
    // argument of its own.
    value = argv[++i];
  } else if (word.size() > option_scale.size() && word.starts_with(option_scale) && word[option_scale.size()] == '=') {
    // "--scale=4" gives "4"; "--scale=" gives an empty value, which parse_scale_value refuses. A
    // word such as "--scaled" lacks the '=' and is passed on to the program.
    value = word.substr(option_scale.size() + 1);
  } else {
    return false;
  }
  // The first error is the one reported. A later good value does not clear it: "--scale 9 --scale
  // 2" stores 2 but still ends in the error for 9.
  if (!parse_scale_value(value, result.scale) && result.error.empty())
    result.error = "--scale " + std::string(value) + ": the scale must be a whole number from 1 to 8, or auto";
  return true;
}

}  // namespace

FrontEndOptions parse_front_end_options(int argc, char** argv) {
  FrontEndOptions result;
  for (int i = 0; i < argc; ++i) {
    const char* word = argv[i];
    // Index 0 is the program name and is kept whatever it says, hence the i > 0 in each test.
    if (i > 0 && std::strcmp(word, option_terminal) == 0) {
      result.terminal = true;
    } else if (i > 0 && std::strcmp(word, option_plain) == 0) {
      result.plain = true;
    } else if (i > 0 && std::strcmp(word, option_transcript) == 0) {
      // The next word is taken as the file name even when it looks like an option: "--transcript
      // --plain" names a file "--plain". An empty next word is an error and is not consumed, so it
      // lands in kept on the next round.
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        if (result.error.empty()) result.error = "--transcript needs the name of a file";
      } else {
        result.transcript = argv[++i];
      }
    } else if (i > 0 && std::strcmp(word, option_help) == 0) {
      result.help = true;
    } else if (i > 0 && take_window_option(argc, argv, i, result)) {
      // --version or --scale, with its value
    } else {
      result.kept.emplace_back(word);
    }
  }
  return result;
}

std::string front_end_help_text() {
  return "Usage: greyfallow [--terminal | --plain] [--transcript FILE] [--scale N|auto]\n"
         "                  [--help] [--version] [arguments for the program]\n"
         "\n"
         "Options:\n"
         "  --terminal         play in this terminal, even where a window could be opened\n"
         "  --plain            play as plain lines of text: the game's text on standard\n"
         "                     output, your commands from standard input, no screen\n"
         "                     control at all (for screen readers, braille consoles and\n"
         "                     scripts); /time, /help and /quit are its own commands.\n"
         "                     In a terminal a line is edited in place (arrow keys,\n"
         "                     Home, End, Delete; Up and Down for earlier commands); a\n"
         "                     line ends at CR, LF or CRLF\n"
         "  --transcript FILE  also append the game's text and your commands to FILE\n"
         "  --scale N          draw each pixel of the font N x N in the window, N from 1\n"
         "                     to 8 (default 1: a 640x400 window); --scale auto picks the\n"
         "                     largest N whose window fits in two thirds of the screen's\n"
         "                     height. The terminal and --plain ignore --scale.\n"
         "  --help             show this text and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "Without --terminal or --plain the game opens a window when an X display\n"
         "can be opened, and plays in the terminal otherwise. Every other argument\n"
         "is passed on to the program unchanged.\n"
         "\n"
         "Controls:\n"
         "  Type a command and press Enter; Backspace deletes the last letter.\n"
         "  Any key goes on where the game waits for a key.\n"
         "  Ctrl+Break in the window, or Ctrl+C in the terminal, ends the game.\n"
         "  Pause (window only) pauses the game; the next key resumes it.\n"
         "  Alt+Enter (window only) cycles through the full-screen modes.\n"
         "  In a message box: Y or Enter answers Yes, N or Esc answers No.\n"
         "  The terminal must be at least 80 columns by 25 rows.\n"
         "  With --plain: a line is a command at the prompt (\"> \"); where the game\n"
         "  waits for a key, any line (Enter) goes on; Ctrl+D or Ctrl+C ends it.\n"
         "  Text that comes while you type (the time running out) is written above\n"
         "  your line, which is drawn again below it as it was.\n";
}

std::string front_end_version_text() { return std::string("greyfallow ") + GREYFALLOW_VERSION + "\n"; }

// Only a probe: the connection is closed at once, so the answer holds for this moment and the
// window needs a connection of its own.
bool x11_display_available() {
  Display* display = open_x11_connection();
  if (display == nullptr) return false;
  close_x11_connection(display);
  return true;
}

void choose_front_end(int& argc, char**& argv, RuntimeOptions& options) {
  prepare_standard_streams();
  FrontEndOptions chosen = parse_front_end_options(argc, argv);
  // Tested before help, so "--help --scale 9" prints the error and exits with 1.
  if (!chosen.error.empty()) {
    std::fprintf(stderr, "greyfallow: %s\nTry 'greyfallow --help' for the options.\n", chosen.error.c_str());
    process_exit(1);
  }
  if (chosen.help) {
    std::fputs(front_end_help_text().c_str(), stdout);
    process_exit(0);
  }
  if (chosen.version) {
    std::fputs(front_end_version_text().c_str(), stdout);
    process_exit(0);
  }
  // Opened after the help and version exits, so those runs leave the file alone.
  if (!chosen.transcript.empty()) {
    std::string why;
    if (!open_transcript_file(chosen.transcript, why)) {
      std::fprintf(stderr, "greyfallow: %s\n", why.c_str());
      process_exit(1);
    }
  }
  // Kept for the whole process: COMMAND$(n) reads these strings later.
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  // The words must be complete before their addresses are taken. A short string may hold its
  // characters inside the string object, so adding to or moving the elements afterwards could
  // leave argv dangling.
  words = std::move(chosen.kept);
  pointers.clear();
  for (std::string& w : words) pointers.push_back(w.data());
  // The closing null follows the usual argv convention and is not counted: "greyfallow --scale 2
  // north" leaves argc at 2 and three pointers.
  pointers.push_back(nullptr);
  argc = static_cast<int>(words.size());
  argv = pointers.data();

  // Plain wins when --terminal is given as well.
  if (chosen.plain) {
    use_plain(options);
  } else if (!chosen.terminal && x11_display_available()) {
    // The scale is set before the window is installed; the other two branches leave it unused.
    set_window_scale_choice(chosen.scale);
    use_desktop_window(options);
  } else {
    tell_transcript_errors_at_exit();
    use_terminal(options);
  }
}
