#pragma once
// The command line as BASIC sees it, and the directories of the run.
#include <string>
#include <vector>

#include "runtime/strings/string_descriptor.h"

struct CommandLineState {
  std::string command;                 // COMMAND$: the arguments joined with single spaces
  std::vector<std::string> arguments;  // the program name first, for the indexed form
  std::string start_directory;         // the current directory at launch
};

extern CommandLineState command_line;

// Records the arguments and COMMAND$.
void command_line_startup(int argc, char** argv);
// Records the start directory and moves to the executable's folder, so
// relative file names resolve there.
void directories_startup();

// COMMAND$ as a new temporary string.
StringDescriptor* rt_command();
// COMMAND$(n): argument n (0 the program name), empty when out of range.
StringDescriptor* rt_command_argument(int32_t n);
