#pragma once
// The process: its executable, directories and exit.
#include <string>

// Full path of the running executable, empty when unknown.
std::string executable_path();
// The folder part of a path: cut at the last slash (the root stays "/").
std::string folder_of(const std::string& path);
std::string current_directory();
bool change_directory(const std::string& path);

// Flushes the standard streams and ends the process at once. Other threads
// may still be running, so no static destructors run.
[[noreturn]] void process_exit(int code);

// Called by process_exit just before the process ends, in the order they
// were added (a front end restores the terminal, a test harness reports the
// final state). At most a handful; more are ignored.
using ExitObserver = void (*)(int code);
void add_exit_observer(ExitObserver observer);
