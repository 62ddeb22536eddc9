#pragma once
// The program thread: the only thread that executes BASIC statements.

// The routine the program thread runs: the game module's main program, or a
// test routine.
using ProgramMain = void (*)();

void program_thread_main();
void set_program_main(ProgramMain main);

// The common tail of every stop on the program thread: acknowledge, wait
// for shutdown, then wait for the process to end. Never returns.
[[noreturn]] void park_program_thread();
