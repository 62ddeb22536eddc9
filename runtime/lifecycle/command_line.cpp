/*
 * Keeps the launch arguments and directories in one shared state and serves them to BASIC as new
 * strings. The startup functions fill that state first. The chain hand-over later shortens only
 * the joined text, so the indexed form still sees every argument.
 */
#include "runtime/lifecycle/command_line.h"

#include <cstring>

#include "runtime/core/shared_flags.h"
#include "runtime/platform/process.h"
#include "runtime/strings/string_storage.h"

CommandLineState command_line;

namespace {

StringDescriptor* new_temporary_copy(const std::string& text) {
  StringDescriptor* s = rt_string_new(static_cast<uint32_t>(text.size()), true);
  if (!text.empty()) std::memcpy(s->data, text.data(), text.size());
  return s;
}

}  // namespace

void command_line_startup(int argc, char** argv) {
  command_line.arguments.assign(argv, argv + argc);
  command_line.command.clear();
  for (int i = 1; i < argc; ++i) {
    // Skipping the first argument avoids a leading space: prog, a, b gives "a b".
    if (i > 1) command_line.command += ' ';
    command_line.command += argv[i];
  }
}

void directories_startup() {
  // Read before the move below, which would otherwise replace the launch directory.
  command_line.start_directory = current_directory();
  const std::string folder = folder_of(executable_path());
  if (!folder.empty()) change_directory(folder);
}

StringDescriptor* rt_command() {
  if (error_pending()) return rt_string_new(0, true);
  return new_temporary_copy(command_line.command);
}

StringDescriptor* rt_command_argument(int32_t n) {
  if (error_pending() || n < 0 || static_cast<size_t>(n) >= command_line.arguments.size())
    return rt_string_new(0, true);
  return new_temporary_copy(command_line.arguments[static_cast<size_t>(n)]);
}
