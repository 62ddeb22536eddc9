#pragma once
// The page's log: the transcript stream (what --plain writes) as text for a
// screen reader, appended to the page's log region once, top to bottom.
// The sink is called on the program thread; the text goes to the page's
// thread as a copy, without waiting for it.

// Adds the log as a transcript sink. Call before the worker threads start.
void use_page_log();

// Sends the page the time left ("28:41 left"), the answer of its "Time
// left" control. Any thread but the page's.
void send_time_left();
