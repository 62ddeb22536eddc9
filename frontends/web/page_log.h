#pragma once
// The page's log: the transcript stream (what --plain writes) as text for a
// screen reader, appended to the page's log region once, top to bottom,
// with the player's commands for the eye alone (the page's text view shows
// them; a reader has heard them typed). The sink is called on the program
// thread; the text goes to the page's thread as a copy, without waiting
// for it.
#include <string>

// Adds the log as a transcript sink. Call before the worker threads start.
void use_page_log();

// Sends the page the time left ("28:41 left"), the answer of its "Time
// left" control. Any thread but the page's.
void send_time_left();

// Whether the game waits at a command input now: from the moment the
// transcript says so until the next text, command or key wait. Any thread.
bool page_log_at_command_input();

// Sends the page's clock line the time left when it reads otherwise than
// `last_sent`, which it then becomes. Any thread but the page's and the
// program's.
void send_clock_line(std::string& last_sent);
