/*
 * Reduces a cell to a mask of the pixels that differ from its top-left one, then looks that mask
 * up in a table built from the font on first use.
 */
#include "screen_text.h"

#include <bitset>
#include <map>

#include "runtime/display/fonts.h"

namespace {

using GlyphMask = std::bitset<128>;

// std::bitset has no operator<, so the map orders masks by their bit strings.
struct MaskLess {
  bool operator()(const GlyphMask& a, const GlyphMask& b) const { return a.to_string() < b.to_string(); }
};

// Glyph shape -> character; printable ASCII wins over look-alikes.
const std::map<GlyphMask, char, MaskLess>& glyphs() {
  static const std::map<GlyphMask, char, MaskLess> table = [] {
    std::map<GlyphMask, char, MaskLess> t;
    auto add = [&t](int code) {
      GlyphMask m;
      for (int i = 0; i < 128; ++i) m[i] = font_8x16[code * 128 + i] != 0;
      // emplace keeps an existing entry, so the first code added for a shape wins and the loop
      // order below matters.
      t.emplace(m, static_cast<char>(code));
    };
    for (int code = 33; code < 127; ++code) add(code);
    for (int code = 1; code < 256; ++code)
      if (code < 33 || code > 126) add(code);
    return t;
  }();
  return table;
}

}  // namespace

ScreenCell read_cell(const Screenshot& shot, int row, int col, int x0, int y0) {
  const int left = x0 + (col - 1) * 8, top = y0 + (row - 1) * 16;
  const uint32_t corner = shot.at(left, top);
  GlyphMask differs;
  uint32_t other = corner;
  for (int i = 0; i < 128; ++i) {
    const uint32_t p = shot.at(left + i % 8, top + i / 8);
    differs[i] = p != corner;
    if (p != corner) other = p;
  }
  ScreenCell cell{' ', corner, corner};
  // One flat colour reads as a space, even where a solid block was drawn.
  if (differs.none()) return cell;
  const auto& table = glyphs();
  if (auto it = table.find(differs); it != table.end()) return {it->second, other, corner};
  // A glyph that inks its own corner gives an inverted mask, so the complement is tried with the
  // colours swapped.
  if (auto it = table.find(~differs); it != table.end()) return {it->second, corner, other};
  return {'?', other, corner};
}

std::string read_row(const Screenshot& shot, int row, int x0, int y0) {
  std::string text;
  for (int col = 1; col <= 80; ++col) text += read_cell(shot, row, col, x0, y0).character;
  // In a blank row npos + 1 wraps to 0, giving an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
