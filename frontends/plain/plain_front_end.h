#pragma once
// The plain front end (--plain): no screen control at all. The game's text
// goes to standard output as lines (the transcript stream) and standard
// input is read line by line, only when the game waits for the player, so
// that a screen reader, a braille console or a script can play.
#include "runtime/lifecycle/startup.h"

// Makes the plain stream the front end and its dialogs the message boxes.
// Call before runtime_main, on the main thread.
void use_plain(RuntimeOptions& options);
