// Code page 437 to Unicode.
#include "runtime/display/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<uint32_t> decode_utf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

void expect_row(int first_code, const std::string& glyphs) {
  const std::vector<uint32_t> cps = decode_utf8(glyphs);
  for (size_t k = 0; k < cps.size(); ++k)
    EXPECT_EQ(cp437_to_unicode[first_code + k], cps[k]) << "code " << first_code + k;
}

// The code page written out as the characters it shows, so the hex table
// is checked against an independent picture of it. The last character of
// the F0 row is a no-break space.
TEST(Cp437Test, EveryCodeMapsToTheCharacterItShows) {
  EXPECT_EQ(cp437_to_unicode[0], 0x20);  // blank cell
  expect_row(0x01, "☺☻♥♦♣♠•◘○◙♂♀♪♫☼");
  expect_row(0x10, "►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(cp437_to_unicode[c], c) << c;
  expect_row(0x7F, "⌂");
  expect_row(0x80, "ÇüéâäàåçêëèïîìÄÅ");
  expect_row(0x90, "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ");
  expect_row(0xA0, "áíóúñÑªº¿⌐¬½¼¡«»");
  expect_row(0xB0, "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐");
  expect_row(0xC0, "└┴┬├─┼╞╟╚╔╩╦╠═╬╧");
  expect_row(0xD0, "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀");
  expect_row(0xE0, "αßΓπΣσµτΦΘΩδ∞φε∩");
  expect_row(0xF0, "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0");
  // The picture rows above must cover all 16 codes each.
  EXPECT_EQ(decode_utf8("≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0").size(), 16u);
}

// A loaded font draws a page through this table, so two codes sharing a
// code point would make two different ROM glyphs look alike.
TEST(Cp437Test, NoTwoCodesShareACodePoint) {
  const std::set<uint16_t> distinct(cp437_to_unicode.begin(), cp437_to_unicode.end());
  // Code 0 and code 32 both draw as a space.
  EXPECT_EQ(distinct.size(), 255u);
  for (int c = 1; c < 256; ++c) {
    if (c == 32) continue;
    EXPECT_NE(cp437_to_unicode[c], 0x20) << c;
  }
}

}  // namespace
