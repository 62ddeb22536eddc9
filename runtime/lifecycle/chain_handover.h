#pragma once
// The start-up check for a CHAIN hand-over: a program that hands over to
// another one names a state file at the end of the command line, and the
// program started restores that state before its first line.
//
// The command line then ends in a space (when anything comes before) and
// the 32-character suffix chain_tag + a 12-character name "chainNNN.tmp".
// The file, all integers 32-bit little-endian:
//   int32  (ignored)
//   int32  n, then n bytes: the directory to continue in
//   int32  columns, int32 rows: the text screen the state was taken from
//   columns * rows * 2 bytes: the cells of text page 0 (character, attribute)
//   uint8  cursor row, uint8 cursor column (1-based)
//   uint8  foreground, uint8 background
//   int32  (ignored)
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char chain_tag[] = "(unique-tag:=/@*$+-)";
inline constexpr int chain_suffix_length = 32;  // the tag and the 12-character name

// What a hand-over file carries after the directory.
struct ChainScreenState {
  int32_t columns = 80;
  int32_t rows = 25;
  std::vector<uint8_t> cells;  // columns * rows * 2 bytes
  uint8_t cursor_row = 1;
  uint8_t cursor_column = 1;
  uint8_t foreground = 7;
  uint8_t background = 0;
};

// Checks COMMAND$ for the suffix and, when it is there, reads and deletes
// the file, restores the screen, moves to the directory and takes the
// suffix off COMMAND$. A name that is not a plain file name in the
// program's folder is error 64; a missing file error 53; a file that ends
// too soon error 62; values that do not fit this screen error 5. On an
// error nothing is changed and the file is left in place.
void rt_chain_handover();

// The bytes of a hand-over file, as the reader above expects them.
std::string chain_handover_file_bytes(const std::string& directory, const ChainScreenState& screen);
