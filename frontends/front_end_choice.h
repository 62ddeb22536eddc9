#pragma once
// Which front end shows the game: the desktop window, the terminal or the
// plain text stream, and the transcript beside any of them. The
// program's own options are taken off the command line here, before the
// runtime builds COMMAND$ from what is left.
#include <string>
#include <vector>

#include "runtime/lifecycle/startup.h"

struct FrontEndOptions {
  bool terminal = false;  // --terminal: the terminal even where a window could open
  bool plain = false;     // --plain: text lines on standard output, lines from standard input
  bool help = false;      // --help: print the options and controls, then exit
  std::string transcript; // --transcript FILE: the text stream appended to FILE as well
  std::string error;      // an option given wrongly; the program must not start
  // The program name and every argument that is not one of ours, in order.
  std::vector<std::string> kept;
};

// Takes off only the "--" options the program knows; everything else,
// unknown "--" words included, stays for COMMAND$.
FrontEndOptions parse_front_end_options(int argc, char** argv);

// The text --help prints.
std::string front_end_help_text();

// True when an X display can be opened now.
bool x11_display_available();

// The whole choice for the process entry: prints the help and exits for
// --help, ends with exit code 1 for a wrong option or a transcript file that
// cannot be opened (before any window opens), otherwise installs the
// window, the terminal or the plain stream into `options` and
// leaves in argc/argv only what COMMAND$ must see. argv then points into
// storage that lives for the whole process.
void choose_front_end(int& argc, char**& argv, RuntimeOptions& options);
