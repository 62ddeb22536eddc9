#pragma once
// Process start: builds the runtime state, starts the program, timer and
// control threads, then hands the main thread to the front end.
#include "runtime/lifecycle/line_event.h"
#include "runtime/lifecycle/program_thread.h"

struct RuntimeOptions {
  ProgramMain program_main = nullptr;       // what the program thread runs
  HandlerRunner handler_runner = nullptr;   // the program's event handlers, if any
  // Runs on the main thread once the workers are started (the window's main
  // loop). Without one the main thread only waits for the process to end.
  void (*front_end)() = nullptr;
};

// Start-up up to and including the worker threads.
void runtime_startup(int argc, char** argv, const RuntimeOptions& options);

// The whole process: start-up, then the front end. The process ends from
// the control thread (or a critical error), never by returning.
[[noreturn]] void runtime_main(int argc, char** argv, const RuntimeOptions& options);
