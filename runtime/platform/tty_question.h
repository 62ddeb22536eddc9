#pragma once
// A yes/no question on the process's controlling terminal, for boxes that
// no front end can show (before one starts, or when none can draw).
#include <string>

enum class TtyReply { yes, no, unavailable };

// Writes `prompt` to the controlling terminal and reads lines until one
// starts with y or n (either case). `unavailable` when there is no
// controlling terminal, at the end of its input, or once `give_up`
// returns true; it is asked at least every 50 ms while the question waits.
TtyReply ask_tty_yes_no(const std::string& prompt, bool (*give_up)());
