#pragma once
// The terminal front end: the display page shown in a text terminal through
// ncursesw, keys read from it, message boxes drawn over it. For a player
// without a desktop (over SSH, on a machine without X).
#include "runtime/lifecycle/startup.h"

// Makes the terminal the front end and the message boxes its own. Call
// before runtime_main, on the main thread.
void use_terminal(RuntimeOptions& options);

// The front end (RuntimeOptions::front_end): runs on the main thread until
// the process ends. Ends the process with exit code 1 when standard input
// and output are not a terminal it can drive.
void run_terminal();

// Tests: called on the main thread once the terminal is in raw mode and
// before the first frame, to act in the middle of start-up.
void set_terminal_startup_hook(void (*hook)());
