#pragma once
// The process: its executable, directories and exit.
#include <string>

// Full path of the running executable, empty when unknown.
std::string executable_path();
// The folder part of a path: cut at the last slash (the root stays "/").
std::string folder_of(const std::string& path);
std::string current_directory();
bool change_directory(const std::string& path);

// Before anything opens a file: standard input, output and error that were
// closed are opened on /dev/null (so that no file the program opens takes
// their numbers, and a closed input reads as an empty one), and a write to
// a pipe nobody reads fails with EPIPE instead of ending the process.
void prepare_standard_streams();

// An orderly end (exit code 0) reports `code` instead: some output the
// player asked for was lost on the way (a transcript that could not be
// written). The first such code is kept; one set by an exit observer counts.
void set_orderly_exit_status(int code);

// A line for standard error when the process ends, after every exit
// observer has run (so after a front end gave the terminal back).
void tell_at_exit(const std::string& line);

// Flushes the standard streams and ends the process at once. Other threads
// may still be running, so no static destructors run.
[[noreturn]] void process_exit(int code);

// Called by process_exit just before the process ends, in the order they
// were added (a front end restores the terminal, a test harness reports the
// final state), with the exit code as it stands when each is called. At
// most a handful; more are ignored.
using ExitObserver = void (*)(int code);
void add_exit_observer(ExitObserver observer);
