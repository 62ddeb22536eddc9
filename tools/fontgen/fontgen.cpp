// Rasterizes the PC ROM fonts of the fonts-pc package into the runtime's
// built-in glyph tables and writes them as runtime/display/font_data.cpp.
//
//   fontgen VGA8_TTF 8X8_TTF OUTPUT.cpp
//
// The fonts are outline conversions of bitmap fonts, drawn on a whole-pixel
// grid, so monochrome rendering at their native pixel size gives back the
// original bitmaps exactly. Every code 1-254 is looked up through the
// runtime's own code page 437 table; a missing glyph or a pixel outside the
// cell stops the generator rather than leaving a silent hole in the font.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/display/cp437.h"

namespace {

constexpr int glyph_count = 256;
constexpr int glyph_width = 8;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "fontgen: %s\n", message.c_str());
  std::exit(1);
}

std::string hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// One font's glyphs, glyph_width * height bytes each, 0 or 255.
std::vector<uint8_t> rasterize(FT_Library library, const char* path, int height) {
  FT_Face face;
  if (FT_New_Face(library, path, 0, &face)) fail(std::string("cannot open ") + path);
  if (FT_Set_Pixel_Sizes(face, 0, height)) fail(std::string("no size ") + std::to_string(height) + " in " + path);
  // The ascender puts each glyph's baseline at the same row as in the ROM.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);

  std::vector<uint8_t> glyphs(glyph_count * glyph_width * height, 0);
  // Code 0 is blank on the PC and 255 is a no-break space; neither is drawn.
  for (int code = 1; code < 255; ++code) {
    const unsigned cp = cp437_to_unicode[code];
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) fail(std::string(path) + " has no glyph for U+" + hex(cp, 4));
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
      fail("cannot render U+" + hex(cp, 4) + " from " + path);
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO) fail("U+" + hex(cp, 4) + " did not render as a 1-bit bitmap");
    for (unsigned r = 0; r < bm.rows; ++r) {
      const uint8_t* line = bm.buffer + static_cast<long>(r) * bm.pitch;
      for (unsigned c = 0; c < bm.width; ++c) {
        if (!(line[c / 8] & (0x80 >> (c % 8)))) continue;
        const int y = ascender - slot->bitmap_top + static_cast<int>(r);
        const int x = slot->bitmap_left + static_cast<int>(c);
        if (x < 0 || x >= glyph_width || y < 0 || y >= height)
          fail("U+" + hex(cp, 4) + " from " + path + " leaves its cell at (" + std::to_string(x) + ", " +
               std::to_string(y) + ")");
        glyphs[(code * height + y) * glyph_width + x] = 255;
      }
    }
  }
  FT_Done_Face(face);
  return glyphs;
}

bool row_used(const std::vector<uint8_t>& glyphs, int height, int code, int row) {
  for (int x = 0; x < glyph_width; ++x)
    if (glyphs[(code * height + row) * glyph_width + x]) return true;
  return false;
}

bool blank(const std::vector<uint8_t>& glyphs, int height, int code) {
  for (int row = 0; row < height; ++row)
    if (row_used(glyphs, height, code, row)) return false;
  return true;
}

// What the runtime relies on; a font that breaks it is the wrong font.
void check(const std::vector<uint8_t>& glyphs, int height, const char* path) {
  for (int code : {0, 32, 255})
    if (!blank(glyphs, height, code)) fail(std::string(path) + ": code " + std::to_string(code) + " is not blank");
  for (int code = 1; code < 255; ++code)
    if (code != 32 && blank(glyphs, height, code))
      fail(std::string(path) + ": code " + std::to_string(code) + " is blank");
  const int cap_top = height == 16 ? 2 : 0, cap_bottom = height == 16 ? 11 : 6;
  for (int row = 0; row < height; ++row)
    if (row_used(glyphs, height, 'A', row) != (row >= cap_top && row <= cap_bottom))
      fail(std::string(path) + ": \"A\" is not on rows " + std::to_string(cap_top) + "-" + std::to_string(cap_bottom));
}

void write_table(std::ofstream& out, const char* name, const std::vector<uint8_t>& glyphs, int height) {
  out << "const std::array<uint8_t, " << glyphs.size() << "> " << name << " = {\n";
  for (int code = 0; code < glyph_count; ++code) {
    out << "    // " << code << " U+" << hex(cp437_to_unicode[code], 4) << "\n";
    for (int row = 0; row < height; ++row) {
      out << "   ";
      for (int x = 0; x < glyph_width; ++x) {
        const int v = glyphs[(code * height + row) * glyph_width + x];
        out << (v ? " 255," : "   0,");
      }
      out << "\n";
    }
  }
  out << "};\n";
}

int count_using_row(const std::vector<uint8_t>& glyphs, int height, int row) {
  int n = 0;
  for (int code = 0; code < glyph_count; ++code) n += row_used(glyphs, height, code, row);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fontgen VGA8_TTF 8X8_TTF OUTPUT.cpp\n");
    return 2;
  }
  FT_Library library;
  if (FT_Init_FreeType(&library)) fail("cannot start FreeType");
  const std::vector<uint8_t> tall = rasterize(library, argv[1], 16);
  const std::vector<uint8_t> small = rasterize(library, argv[2], 8);
  FT_Done_FreeType(library);
  check(tall, 16, argv[1]);
  check(small, 8, argv[2]);

  std::ofstream out(argv[3], std::ios::binary);
  if (!out) fail(std::string("cannot write ") + argv[3]);
  out << "// Generated by tools/fontgen from the fonts-pc package (see NOTICE);\n"
         "// regenerate with `make fonts` instead of editing.\n"
         "// One byte per pixel, 0 background and 255 foreground, rows top to\n"
         "// bottom, 8 pixels per row, glyphs in code page 437 order.\n"
         "#include \"runtime/display/fonts.h\"\n\n";
  write_table(out, "font_8x8", small, 8);
  out << "\n";
  write_table(out, "font_8x16", tall, 16);
  out.close();
  if (!out) fail(std::string("cannot write ") + argv[3]);

  std::printf("fontgen: wrote %s\n", argv[3]);
  std::printf("fontgen: 8x16 glyphs using row 0: %d, row 15: %d\n", count_using_row(tall, 16, 0),
              count_using_row(tall, 16, 15));
  return 0;
}
