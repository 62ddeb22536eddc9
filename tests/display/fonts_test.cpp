// The built-in fonts: the generated bitmaps and the font-metric table.
#include "runtime/display/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct Bitmap {
  const char* name;
  const uint8_t* data;
  int height;
};

const Bitmap bitmaps[] = {{"8x8", font_8x8.data(), 8}, {"8x16", font_8x16.data(), 16}};

bool row_used(const Bitmap& b, int code, int row) {
  const uint8_t* p = b.data + (code * b.height + row) * glyph_width;
  return std::any_of(p, p + glyph_width, [](uint8_t v) { return v != 0; });
}

// Bit r set when row r of the glyph has a foreground pixel.
unsigned used_rows(const Bitmap& b, int code) {
  unsigned mask = 0;
  for (int row = 0; row < b.height; ++row)
    if (row_used(b, code, row)) mask |= 1u << row;
  return mask;
}

unsigned rows_between(int first, int last) { return ((1u << (last + 1)) - 1) & ~((1u << first) - 1); }

TEST(FontBitmapsTest, PixelsAreZeroOr255) {
  for (const Bitmap& b : bitmaps) {
    const int size = 256 * b.height * glyph_width;
    EXPECT_EQ(std::count_if(b.data, b.data + size, [](uint8_t v) { return v != 0 && v != 255; }), 0) << b.name;
  }
}

// A code the generator failed to look up would come out blank, so every
// code but the three blank ones must draw something.
TEST(FontBitmapsTest, OnlyCodes0And32And255AreBlank) {
  for (const Bitmap& b : bitmaps)
    for (int code = 0; code < 256; ++code) {
      const bool blank = code == 0 || code == 32 || code == 255;
      EXPECT_EQ(used_rows(b, code) == 0, blank) << b.name << " code " << code;
    }
}

// The block characters are fixed by their codes, so a glyph table shifted
// against the code page shows here.
TEST(FontBitmapsTest, BlockCharactersFillTheirPartOfTheCell) {
  for (const Bitmap& b : bitmaps)
    for (int row = 0; row < b.height; ++row)
      for (int x = 0; x < glyph_width; ++x) {
        auto pixel = [&](int code) { return b.data[(code * b.height + row) * glyph_width + x]; };
        const std::string where = std::string(b.name) + " row " + std::to_string(row) + " x " + std::to_string(x);
        EXPECT_EQ(pixel(219), 255) << "full block, " << where;
        EXPECT_EQ(pixel(221), x < 4 ? 255 : 0) << "left half block, " << where;
        EXPECT_EQ(pixel(222), x < 4 ? 0 : 255) << "right half block, " << where;
      }
}

TEST(FontBitmapsTest, CapitalsAndDescendersSitOnTheRomRows) {
  const Bitmap& tall = bitmaps[1];
  const Bitmap& small = bitmaps[0];
  EXPECT_EQ(used_rows(tall, 'A'), rows_between(2, 11));
  EXPECT_EQ(used_rows(small, 'A'), rows_between(0, 6));
  for (int c = 'A'; c <= 'Z'; ++c) {
    // Capitals share the cap height; only Q's tail drops below the baseline.
    EXPECT_EQ(used_rows(tall, c) & rows_between(0, 2), 1u << 2) << char(c);
    if (c != 'Q') {
      EXPECT_EQ(used_rows(tall, c) & rows_between(11, 15), 1u << 11) << char(c);
    }
    EXPECT_EQ(used_rows(small, c), rows_between(0, 6)) << char(c);
  }
  for (char c : {'g', 'j', 'p', 'q', 'y'}) {
    EXPECT_EQ(used_rows(tall, c) & rows_between(14, 15), 1u << 14) << c;
    EXPECT_TRUE(row_used(small, c, 7)) << c;
  }
}

// The 14-row fonts leave out rows 0 and 15; only these glyphs lose pixels.
TEST(FontBitmapsTest, FewGlyphsUseTheOuterRowsOfThe8x16Font) {
  int top = 0, bottom = 0;
  for (int code = 0; code < 256; ++code) {
    top += row_used(bitmaps[1], code, 0);
    bottom += row_used(bitmaps[1], code, 15);
  }
  EXPECT_EQ(top, 42);
  EXPECT_EQ(bottom, 36);
  // Text stays whole in the 14-row fonts.
  for (const char* set : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789"})
    for (const char* c = set; *c; ++c) EXPECT_FALSE(row_used(bitmaps[1], *c, 0) || row_used(bitmaps[1], *c, 15)) << *c;
}

TEST(FontMetricsTest, BuiltInFontsAndEmptyEntries) {
  struct Case {
    int font, width, height, source_height, first_row, x_scale;
  } cases[] = {
      {8, 8, 8, 8, 0, 1},    {9, 16, 8, 8, 0, 2},    {14, 8, 14, 16, 1, 1},
      {15, 16, 14, 16, 1, 2}, {16, 8, 16, 16, 0, 1}, {17, 16, 16, 16, 0, 2},
  };
  for (const Case& c : cases) {
    const FontMetrics& m = font_metrics[c.font];
    EXPECT_EQ(m.width, c.width) << c.font;
    EXPECT_EQ(m.height, c.height) << c.font;
    EXPECT_EQ(m.flags, font_monospace) << c.font;
    EXPECT_EQ(m.source_height, c.source_height) << c.font;
    EXPECT_EQ(m.first_row, c.first_row) << c.font;
    EXPECT_EQ(m.x_scale, c.x_scale) << c.font;
    // Doubling is the only way a cell gets wider than the bitmap.
    EXPECT_EQ(m.width, glyph_width * m.x_scale) << c.font;
    EXPECT_TRUE(is_builtin_font(c.font)) << c.font;
  }
  for (int font = 0; font < 32; ++font) {
    if (std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return c.font == font; })) continue;
    const FontMetrics& m = font_metrics[font];
    EXPECT_TRUE(m.width == 0 && m.height == 0 && m.flags == 0 && m.source_height == 0) << font;
    EXPECT_FALSE(is_builtin_font(font)) << font;
  }
}

TEST(FontMetricsTest, GlyphRowsPointIntoTheRightBitmapRow) {
  const int code = 'A';
  EXPECT_EQ(glyph_rows(8, code), font_8x8.data() + code * 64);
  EXPECT_EQ(glyph_rows(9, code), font_8x8.data() + code * 64);
  EXPECT_EQ(glyph_rows(16, code), font_8x16.data() + code * 128);
  EXPECT_EQ(glyph_rows(17, code), font_8x16.data() + code * 128);
  // The 14-row fonts start at bitmap row 1 and end at row 14.
  for (int font : {14, 15}) {
    EXPECT_EQ(glyph_rows(font, code), font_8x16.data() + code * 128 + 8) << font;
    EXPECT_EQ(glyph_rows(font, code) + 13 * glyph_width, font_8x16.data() + code * 128 + 14 * glyph_width) << font;
  }
  EXPECT_EQ(glyph_rows(16, 255), font_8x16.data() + 255 * 128);
  for (int font : {-1, 0, 7, 10, 18, 31, 32, 100}) EXPECT_EQ(glyph_rows(font, code), nullptr) << font;
}

}  // namespace
