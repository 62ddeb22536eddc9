#pragma once
// Standard input when it is a terminal: lines edited in place (libedit),
// with the cursor keys, Home, End, Delete and a history of commands on Up
// and Down, read only while the game waits. The stream's text is written
// around the line being edited: the line leaves the screen, the text takes
// its place, and the line comes back below it as it was. The prompt that
// ends the stream's text ("> ", "[y/n] ") is held back and becomes the
// prompt of the line edited next, so it is written once.
#include <string>

#include "frontends/plain/line_reader.h"

// Writes to standard output (the plain stream's own writer).
using TextWriter = void (*)(const std::string& utf8);

// True when standard input and output are a terminal whose lines can be
// edited; from then on the stream's text goes through
// write_around_edited_line() and lines come from next_edited_line(). The
// terminal's modes are put back at every end of the process. `wake` wakes
// the main thread from a signal handler. Main thread, before the workers.
bool start_edited_input(TextWriter write, void (*wake)());

// Text of the stream, from any thread.
void write_around_edited_line(const std::string& utf8);

// The next line, edited until Enter. `interrupted` when `interrupt_fd`
// became readable first: the line stays on the screen and the next call
// goes on with it. A line for a `command` goes into the history; `cut`
// tells that it was longer than max_line_bytes. `end` on Ctrl+D at an
// empty line, or when the terminal went away.
LineReader::Result next_edited_line(std::string& line, bool& cut, int interrupt_fd, bool command);

// A question that comes while a line is being edited (a dialog): the line
// leaves the screen while the answer is edited on a line of its own, and
// comes back as it was once it is brought back.
void set_edited_line_aside();
void bring_back_edited_line();
