#include "frontends/transcript/spoken_text.h"

#include <algorithm>
#include <cctype>

namespace {

// A box-drawing or block character of the code page, in UTF-8: U+2500 to
// U+259F are E2 94 80 to E2 96 9F.
size_t box_character_length(const std::string& s, size_t at) {
  if (at + 2 >= s.size() || static_cast<unsigned char>(s[at]) != 0xE2) return 0;
  const auto second = static_cast<unsigned char>(s[at + 1]);
  const auto third = static_cast<unsigned char>(s[at + 2]);
  if (second == 0x94 || second == 0x95) return 3;
  if (second == 0x96 && third <= 0x9F) return 3;
  return 0;
}

enum class Piece { space, frame, word };

struct Token {
  size_t begin, end;
  Piece piece;
};

// A single "/", "\", "|", "*" or box character is frame; "_" and "-" only
// in runs, since one of them alone is punctuation ("- MOVE", "-5").
Token next_token(const std::string& s, size_t at) {
  const char c = s[at];
  if (c == ' ') return {at, at + 1, Piece::space};
  if (c == '/' || c == '\\' || c == '|' || c == '*') return {at, at + 1, Piece::frame};
  if (c == '_' || c == '-') {
    size_t end = at;
    while (end < s.size() && s[end] == c) ++end;
    return {at, end, end - at >= 2 ? Piece::frame : Piece::word};
  }
  if (const size_t box = box_character_length(s, at)) return {at, at + box, Piece::frame};
  size_t end = at + 1;
  while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;  // the rest of a character
  return {at, end, Piece::word};
}

// The column of the only character of a row that holds nothing else, or -1.
int lone_letter_column(const std::string& row, char letter) {
  const size_t at = row.find_first_not_of(' ');
  if (at == std::string::npos || row[at] != letter || at + 1 != row.size()) return -1;
  return static_cast<int>(at);
}

// "*---*": an asterisk, dashes, an asterisk; advances `at` past it.
bool take_compass_arm(const std::string& row, size_t& at) {
  if (at >= row.size() || row[at] != '*') return false;
  size_t end = at + 1;
  while (end < row.size() && row[end] == '-') ++end;
  if (end == at + 1 || end >= row.size() || row[end] != '*') return false;
  at = end + 1;
  return true;
}

void skip_spaces(const std::string& row, size_t& at) {
  while (at < row.size() && row[at] == ' ') ++at;
}

// The middle row: an arm, an optional W, the "+", an optional E, an arm,
// with spaces between them. Returns the "+"'s column, or -1.
int compass_middle(const std::string& row, CompassExits& exits) {
  size_t at = 0;
  skip_spaces(row, at);
  if (!take_compass_arm(row, at)) return -1;
  skip_spaces(row, at);
  if (at < row.size() && row[at] == 'W') {
    exits.west = true;
    ++at;
    skip_spaces(row, at);
  }
  if (at >= row.size() || row[at] != '+') return -1;
  const int plus = static_cast<int>(at++);
  skip_spaces(row, at);
  if (at < row.size() && row[at] == 'E') {
    exits.east = true;
    ++at;
    skip_spaces(row, at);
  }
  if (!take_compass_arm(row, at)) return -1;
  skip_spaces(row, at);
  return at == row.size() ? plus : -1;
}

}  // namespace

bool asks_for_a_key(const std::string& text) {
  size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return false;
  const size_t start = text.rfind('\n', end);
  std::string last = text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
  std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return last.find("press any key") != std::string::npos;
}

bool read_compass(const std::vector<std::string>& rows, size_t middle, CompassExits& exits) {
  if (middle >= rows.size()) return false;
  CompassExits found;
  const int plus = compass_middle(rows[middle], found);
  if (plus < 0) return false;
  found.north = middle > 0 && lone_letter_column(rows[middle - 1], 'N') == plus;
  found.south = middle + 1 < rows.size() && lone_letter_column(rows[middle + 1], 'S') == plus;
  exits = found;
  return true;
}

std::string exits_line(const CompassExits& exits) {
  std::string line = "Exits:";
  const char* separator = " ";
  const std::pair<bool, const char*> directions[] = {
      {exits.north, "north"}, {exits.west, "west"}, {exits.east, "east"}, {exits.south, "south"}};
  for (const auto& [open, name] : directions) {
    if (!open) continue;
    line += separator;
    line += name;
    separator = ", ";
  }
  return line + (separator[0] == ' ' ? " none." : ".");
}

std::string words_of_row(const std::string& row) {
  // The first and last word pieces, whether frame stands before the first,
  // and whether frame has come since the last.
  size_t first = std::string::npos, end = 0;
  bool framed_before = false, framed_after = false;
  for (size_t at = 0; at < row.size();) {
    const Token token = next_token(row, at);
    if (token.piece == Piece::word) {
      if (first == std::string::npos) first = token.begin;
      end = token.end;
      framed_after = false;
    } else if (token.piece == Piece::frame) {
      (first == std::string::npos ? framed_before : framed_after) = true;
    }
    at = token.end;
  }
  if (first == std::string::npos) return {};
  // Only words that sit between frame characters lose them; a row with
  // frame on one side keeps its punctuation ("/quit", "-- more").
  if (framed_before && framed_after) return row.substr(first, end - first);
  return row.substr(row.find_first_not_of(' '));
}

namespace {

// The rows a compass takes: its middle row, and the rows above and below
// it where they hold its letter or nothing.
struct CompassRows {
  int first, middle, last;
  CompassExits exits;
};

std::vector<CompassRows> compasses_of(const std::vector<std::string>& rows) {
  std::vector<CompassRows> found;
  const int count = static_cast<int>(rows.size());
  for (int r = 0; r < count; ++r) {
    CompassRows compass{r, r, r, {}};
    if (!read_compass(rows, static_cast<size_t>(r), compass.exits)) continue;
    if (r > 0 && (compass.exits.north || rows[static_cast<size_t>(r - 1)].empty())) compass.first = r - 1;
    if (r + 1 < count && (compass.exits.south || rows[static_cast<size_t>(r + 1)].empty())) compass.last = r + 1;
    found.push_back(compass);
  }
  return found;
}

}  // namespace

std::string spoken_lines(const std::vector<std::string>& rows, const std::vector<bool>& chosen) {
  std::string text;
  int previous = -1;  // the last row whose words were written (or its compass's last row)
  auto write = [&](int first_row, int last_row, const std::string& line) {
    if (previous >= 0 && first_row > previous + 1) text += '\n';
    text += line;
    text += '\n';
    previous = last_row;
  };
  const std::vector<CompassRows> compasses = compasses_of(rows);
  size_t next_compass = 0;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    // Compasses on top of each other: the later one's rows went with the first.
    while (next_compass < compasses.size() && compasses[next_compass].first < r) ++next_compass;
    if (next_compass < compasses.size() && compasses[next_compass].first == r) {
      const CompassRows& compass = compasses[next_compass++];
      bool any = false;
      for (int g = compass.first; g <= compass.last; ++g) any = any || chosen[static_cast<size_t>(g)];
      if (any) write(compass.first, compass.last, exits_line(compass.exits));
      r = compass.last;
      continue;
    }
    if (!chosen[static_cast<size_t>(r)]) continue;
    const std::string words = words_of_row(rows[static_cast<size_t>(r)]);
    if (!words.empty()) write(r, r, words);
  }
  return text;
}
