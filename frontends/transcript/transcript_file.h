#pragma once
// --transcript FILE: the transcript appended to a file, line by line as the
// game goes, so that nothing is lost however the program ends.
#include <string>

// The exit status of a game that ended in an orderly way but could not
// write its transcript to the end (a full disk, a closed pipe, an I/O error).
inline constexpr int transcript_lost_exit_status = 2;

// Opens FILE for appending and writes its first line (the game, the date
// and time). False, with `error` saying why, when it cannot be opened
// (a FIFO that nobody reads among the reasons). A write that fails later
// is told once on standard error, and the game goes on without the file.
bool open_transcript_file(const std::string& path, std::string& error);

// For a front end that draws on the terminal standard error goes to: a
// write error of the transcript is told when the process ends, after the
// terminal is given back, rather than over the game's screen.
void tell_transcript_errors_at_exit();
