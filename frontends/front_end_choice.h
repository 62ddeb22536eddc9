#pragma once
// Which front end shows the game: the desktop window, the terminal or the
// plain text stream, and the transcript beside any of them. The
// program's own options are taken off the command line here, before the
// runtime builds COMMAND$ from what is left.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/lifecycle/startup.h"

struct FrontEndOptions {
  bool terminal = false;  // --terminal: the terminal even where a window could open
  bool plain = false;     // --plain: text lines on standard output, lines from standard input
  bool help = false;      // --help: print the options and controls, then exit
  bool version = false;   // --version: print the program's version, then exit
  std::string transcript; // --transcript FILE: the text stream appended to FILE as well
  // --scale N|auto: the window's scale, 1 to 8 or window_scale_automatic
  // (runtime/display/window_scale.h). The terminal and the plain stream
  // have no use for it.
  int32_t scale = 1;
  // Why an option or its value cannot be used; the process says so on
  // standard error and ends with exit code 1 before any window opens.
  std::string error;
  // The program name and every argument that is not one of ours, in order.
  std::vector<std::string> kept;
};

// Takes off only the "--" options the program knows; everything else,
// unknown "--" words included, stays for COMMAND$.
FrontEndOptions parse_front_end_options(int argc, char** argv);

// The text --help prints.
std::string front_end_help_text();

// The line --version prints.
std::string front_end_version_text();

// True when an X display can be opened now.
bool x11_display_available();

// The whole choice for the process entry: ends the process with exit code
// 1 for a bad option or a transcript file that cannot be opened (before any
// window opens), prints the help or the version and exits for --help or
// --version, otherwise installs the window (at the scale asked for), the
// terminal or the plain stream into `options` and leaves in argc/argv only
// what COMMAND$ must see. argv then points into storage that lives for the
// whole process.
void choose_front_end(int& argc, char**& argv, RuntimeOptions& options);
