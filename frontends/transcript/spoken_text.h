#pragma once
// The screen's rows as words, for a player who listens (a screen reader on
// the plain stream or on the page's log): a compass becomes one line that
// names its exits, frames and rules are left out while the words inside
// them stay, and indentation goes. Text with punctuation of its own is left
// as it is. A transcript file keeps the rows as the screen shows them.
#include <string>
#include <vector>

// What a listener hears where the program waits for a key and nothing it
// said asks for one: the front end's own cue, not the game's text.
inline constexpr const char* key_wait_cue = "(Press Enter to go on.)\n";
// Whether the last line of the text asks the player to press a key.
bool asks_for_a_key(const std::string& text);

// The compass whose row of asterisks and dashes around "+" is rows[middle],
// read from the letters above, beside and below the "+".
struct CompassExits {
  bool north = false, west = false, east = false, south = false;
};
bool read_compass(const std::vector<std::string>& rows, size_t middle, CompassExits& exits);
// "Exits: north, west, east, south." in that order; "Exits: none." for none.
std::string exits_line(const CompassExits& exits);

// One row as words: without the frame around it, with no indentation;
// empty when the row is only frame (or blank).
std::string words_of_row(const std::string& row);

// The chosen rows as lines of words; rows that were apart on the screen stay
// apart by one empty line, as in the rows' own text. A compass comes as its
// exits line, once, where any of its three rows is chosen.
std::string spoken_lines(const std::vector<std::string>& rows, const std::vector<bool>& chosen);
