#pragma once
// Reads the text back from a screenshot of the game window: every 8x16
// cell is matched, pixel for pixel, against the glyphs of the built-in font.
#include <string>

#include "x11_session.h"

struct ScreenCell {
  char character = ' ';
  uint32_t foreground = 0, background = 0;  // 0x00RRGGBB
};

// The cell at 1-based (row, col) of an 80x25 screen whose top-left corner
// is at (x0, y0) in the shot. A cell no glyph matches reads as '?'.
ScreenCell read_cell(const Screenshot& shot, int row, int col, int x0 = 0, int y0 = 0);
// A row of 80 characters, trailing blanks removed.
std::string read_row(const Screenshot& shot, int row, int x0 = 0, int y0 = 0);
