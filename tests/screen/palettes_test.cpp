// The built-in colour tables.
#include "runtime/screen/palettes.h"

#include <gtest/gtest.h>

namespace {

TEST(PalettesTest, TextColoursAreTheSixteenPcColours) {
  const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(palette_256[i], 0xFF000000u | expected[i]) << i;
}

TEST(PalettesTest, EveryPaletteColourIsOpaque) {
  for (int i = 0; i < 256; ++i) EXPECT_EQ(palette_256[i] >> 24, 0xFFu) << i;
  for (int i = 0; i < 64; ++i) EXPECT_EQ(palette_64[i] >> 24, 0xFFu) << i;
  // The last eight entries hold no further colours but are filled with opaque black, so an index
  // up to 255 still gives a defined colour.
  for (int i = 248; i < 256; ++i) EXPECT_EQ(palette_256[i], 0xFF000000u) << i;
}

TEST(PalettesTest, VgaRampsAndHueGroupsUseRoundedSixBitLevels) {
  struct Case {
    int index;
    uint32_t rgb;
  } cases[] = {
      {16, 0x000000},  {17, 0x141414},  {23, 0x616161},  {31, 0xFFFFFF},  // grey ramp
      {32, 0x0000FF},  {33, 0x4100FF},  {34, 0x7D00FF},  {35, 0xBE00FF},  {36, 0xFF00FF},
      {40, 0xFF0000},  {44, 0xFFFF00},  {48, 0x00FF00},  {52, 0x00FFFF},  {55, 0x0041FF},
      {56, 0x7D7DFF},  {80, 0xB6B6FF},  {81, 0xC6B6FF},                    // lighter groups
      {104, 0x000071}, {128, 0x393971}, {152, 0x515171},                   // 0x71 intensity
      {176, 0x000041}, {200, 0x202041}, {224, 0x2D2D41}, {247, 0x2D3141},  // 0x41 intensity
  };
  for (const Case& c : cases) EXPECT_EQ(palette_256[c.index], 0xFF000000u | c.rgb) << c.index;
}

// Bits 0 to 2 add 0xAA to blue, green and red, and bits 3 to 5 add 0x55 in the same order. Index
// 20 is binary 010100: red 0xAA and green 0x55, which makes brown.
TEST(PalettesTest, SixtyFourColourPaletteBits) {
  EXPECT_EQ(palette_64[6], 0xFFAAAA00u);
  EXPECT_EQ(palette_64[20], 0xFFAA5500u);
  EXPECT_EQ(palette_64[7], 0xFFAAAAAAu);
  EXPECT_EQ(palette_64[56], 0xFF555555u);
  EXPECT_EQ(palette_64[63], 0xFFFFFFFFu);
}

TEST(PalettesTest, Mode10BlinkTableHasTwoPhasesWithoutAlpha) {
  const uint32_t phase0[9] = {0, 0, 0, 0x808080, 0x808080, 0x808080, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  const uint32_t phase1[9] = {0, 0x808080, 0xFFFFFF, 0, 0x808080, 0xFFFFFF, 0, 0x808080, 0xFFFFFF};
  // Entry c stands for a pair of levels out of black, grey and white: c / 3 picks the first phase
  // and c % 3 the second. Entry 5 is thus grey, then white. The second phase starts at offset 9.
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(mode10_blink_table[c], phase0[c]) << c;
    EXPECT_EQ(mode10_blink_table[9 + c], phase1[c]) << c;
  }
}

}  // namespace
