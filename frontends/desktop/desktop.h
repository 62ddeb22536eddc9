#pragma once
// The desktop front end: the freeglut window, plus what X11 gives that
// freeglut does not (Pause and Break, lock and modifier states, a dialog for
// message boxes).
#include "runtime/lifecycle/startup.h"

// Makes the window the front end. Call before runtime_main: the key states
// must be readable by the time start-up records them.
void use_desktop_window(RuntimeOptions& options);
