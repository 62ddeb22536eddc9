#pragma once
// --transcript FILE: the transcript appended to a file, line by line as the
// game goes, so that nothing is lost however the program ends.
#include <string>

// Opens FILE for appending and writes its first line (the game, the date
// and time). False, with `error` saying why, when it cannot be opened.
bool open_transcript_file(const std::string& path, std::string& error);
