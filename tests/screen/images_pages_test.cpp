// The start-up screen, screen pages in video memory, PCOPY, SCREEN's page
// selection and the image handle rules.
#include "screen_fixture.h"

namespace {

using ImagesPagesTest = ScreenTest;

TEST_F(ImagesPagesTest, StartUpScreenIsBlank80x25WithCursorHome) {
  EXPECT_EQ(rt_width(0, 0), 80);
  EXPECT_EQ(rt_height(0, 0), 25);
  EXPECT_EQ(rt_pos(0), 1);
  EXPECT_EQ(rt_csrlin(), 1);
  const ImageRecord& r = page0();
  EXPECT_EQ(r.foreground, 7u);
  EXPECT_EQ(r.background, 0u);
  EXPECT_EQ(r.view_top, 1);
  EXPECT_EQ(r.view_bottom, 24);
  EXPECT_EQ(r.font, 16);
  EXPECT_EQ(r.cursor_visible, 0);
  // A cell is 16 bits with the character in the low byte and the attribute in the high byte, so
  // 0x0720 is a space (0x20) in foreground 7 on background 0.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(cell(0, row, col), 0x0720) << row << "," << col;
  EXPECT_EQ(rt_dest(), rt_display_image());
  EXPECT_EQ(rt_source(), rt_display_image());
}

// A page of 80x25 cells takes 80 * 25 * 2 = 4000 bytes, so the 4096-byte step leaves 96 bytes
// between neighbours. Code that finds page n by multiplying the grid size instead would land in
// the wrong place.
TEST_F(ImagesPagesTest, EightScreenPagesFollowEachOther4096BytesApartWithTheirOwnPalette) {
  ASSERT_GE(screen.pages.size(), 8u);
  for (int page = 0; page < 8; ++page) {
    const ImageRecord& r = image_at(screen.pages[page]);
    EXPECT_EQ(r.pixels, low_memory_at(mem::text_pages + page * 4096)) << page;
    EXPECT_TRUE(r.flags & image_screen_page);
    ASSERT_NE(r.palette, nullptr);
    EXPECT_EQ(r.palette[6], 0xFFAA5500u);
    // Page 0 would be compared with itself here, so it is left out. The check is that changing a
    // palette entry on one page cannot change page 0's.
    if (page) {
      EXPECT_NE(r.palette, page0().palette);
    }
  }
}

TEST_F(ImagesPagesTest, PcopySavesAndRestoresCellsButNotCursorOrColours) {
  print("saved text");
  rt_pcopy(0, 1);
  EXPECT_EQ(row_trimmed(1, 1), "saved text");
  // The last argument is a bit mask of the arguments that were given: 1 for the foreground and 2
  // for the background, so 3 sets both.
  rt_color(14, 1, 0, 3);
  locate(5, 7);
  print("changed");
  // Copying back replaces the whole grid, which is why "changed" vanishes from row 5 as well. The
  // cursor belongs to the page record and stays where printing left it: column 7 plus 7 characters
  // is 14.
  rt_pcopy(1, 0);
  EXPECT_EQ(row_trimmed(0, 1), "saved text");
  EXPECT_EQ(row_trimmed(0, 5), "");
  EXPECT_EQ(rt_csrlin(), 5);
  EXPECT_EQ(rt_pos(0), 14);
  EXPECT_EQ(page0().foreground, 14u);
  EXPECT_EQ(page0().background, 1u);
}

TEST_F(ImagesPagesTest, PcopyRefusesDifferentShapesAndUnknownHandles) {
  int32_t small = rt_new_image(40, 25, 0, 7);
  // The sizes must match: 40x25 cells cannot be copied from an 80x25 page, and the call reports
  // error 5 instead of copying a part.
  rt_pcopy(0, small);
  EXPECT_EQ(take_error(), 5);
  rt_pcopy(-500, 0);
  EXPECT_EQ(take_error(), 5);
  // Copying a page onto itself is accepted without an error.
  rt_pcopy(3, 3);
  EXPECT_EQ(take_error(), 0);
}

TEST_F(ImagesPagesTest, PagesBeyondVideoMemoryAreMadeOnDemandLikePage0) {
  // Writing to page 9 grows the page list to at least ten entries but creates the requested page
  // alone. Entry 8 stays 0, which marks a page that has no image yet.
  rt_set_dest(9, 1);
  ASSERT_EQ(take_error(), 0);
  ASSERT_GE(screen.pages.size(), 10u);
  const ImageRecord& r = image_at(screen.pages[9]);
  EXPECT_EQ(screen.pages[8], 0);
  EXPECT_EQ(r.width, 80);
  EXPECT_EQ(r.height, 25);
  // The pixels are the page's own because they lie outside the video memory pages, while the
  // palette is page 0's. The ownership flags have to tell the two apart, or releasing page 9 would
  // take the palette away from page 0.
  EXPECT_EQ(r.palette, page0().palette);
  EXPECT_TRUE(r.flags & image_screen_page);
  EXPECT_TRUE(r.flags & image_owns_pixels);
  EXPECT_FALSE(r.flags & image_owns_palette);
  print("on page 9");
  // The cells are read through the record, since the fixture's cell reader computes addresses in
  // video memory. The blank row on page 0 then shows that the text did not go there too.
  EXPECT_EQ(r.pixels[0], 'o');
  EXPECT_EQ(row_trimmed(0, 1), "");
}

TEST_F(ImagesPagesTest, ScreenActivePageBecomesWriteAndDisplayPage) {
  // The mask in the last argument has 1 for the mode, 4 for the active page and 8 for the visual
  // page. Without 8 the fourth argument is ignored and the display follows the active page, so
  // page 2 is both written and shown.
  rt_screen(0, 0, 2, 0, 0, 1 | 4);
  EXPECT_EQ(rt_dest(), -screen.pages[2]);
  EXPECT_EQ(rt_display_image(), -screen.pages[2]);
  print("x");
  EXPECT_EQ(cell(2, 1, 1), 0x0778);
  // With 8 set the two pages part: output goes to page 3 while page 0 is shown.
  rt_screen(0, 0, 3, 0, 0, 1 | 4 | 8);
  EXPECT_EQ(rt_dest(), -screen.pages[3]);
  EXPECT_EQ(rt_display_image(), -screen.pages[0]);
  rt_screen(0, 0, 0, 0, 0, 4);
  EXPECT_EQ(take_error(), 0);
  rt_screen(0, 0, -1, 0, 0, 4);
  EXPECT_EQ(take_error(), 5);
}

// Asking for the mode already in use must not rebuild anything: page 0 keeps its image index, its
// text and its cursor, which stands in column 5 after four characters.
TEST_F(ImagesPagesTest, ScreenWithTheCurrentModeKeepsThePages) {
  print("kept");
  int32_t before = screen.pages[0];
  rt_screen(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(screen.pages[0], before);
  EXPECT_EQ(row_trimmed(0, 1), "kept");
  EXPECT_EQ(rt_pos(0), 5);
}

TEST_F(ImagesPagesTest, ScreenModesOutsideTheTableAreRefused) {
  for (int mode : {3, 4, 5, 6, 14, 256, 32}) {
    rt_screen(mode, 0, 0, 0, 0, 1);
    // Reading the error also clears it. This matters inside the loop, because a statement does
    // nothing while an error is pending and the next mode would not be tested.
    EXPECT_EQ(take_error(), 5) << mode;
  }
  EXPECT_EQ(rt_width(0, 0), 80);
}

TEST_F(ImagesPagesTest, GraphicsScreenThenScreen0RebuildsTheDefaultTextScreen) {
  rt_screen(12, 0, 0, 0, 0, 1);
  ASSERT_EQ(take_error(), 0);
  EXPECT_EQ(rt_width(0, 0), 640);
  EXPECT_EQ(page0().foreground, 15u);
  // The 640-pixel screen has 80 text columns, so 200 characters fill rows 1 and 2 and 40 columns
  // of row 3, and the line end leads to row 4.
  print(std::string(200, 'x'), true);  // moves the cursor, draws nothing
  EXPECT_EQ(rt_csrlin(), 4);
  rt_screen(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(rt_width(0, 0), 80);
  EXPECT_EQ(cell(0, 1, 1), 0x0720);
  // The last of the eight pages is checked as well, because returning to text has to put the whole
  // set back into video memory, not just page 0.
  EXPECT_EQ(image_at(screen.pages[7]).pixels, low_memory_at(mem::text_pages + 7 * 4096));
}

TEST_F(ImagesPagesTest, HandlesAreNegativeIndexesNeverZeroOrMinusOne) {
  int32_t a = rt_new_image(16, 16, 32, 7);
  int32_t b = rt_new_image(8, 8, 13, 7);
  EXPECT_LT(a, -1);
  // Handles run downwards: the next image gets the next higher index, and its handle is that index
  // negated.
  EXPECT_EQ(b, a - 1);
  EXPECT_EQ(rt_width(a, 1), 16);
  EXPECT_EQ(rt_height(b, 1), 8);
  for (int32_t bad : {0, -1}) {
    rt_free_image(bad, 1);
    EXPECT_NE(take_error(), 0) << bad;
  }
  // Both -1 and a number far beyond the images in use give 258, the error for an invalid handle,
  // so the range must be checked before the index is used.
  rt_set_dest(-1, 1);
  EXPECT_EQ(take_error(), 258);
  rt_set_dest(-1000000, 1);
  EXPECT_EQ(take_error(), 258);
}

// Freed indexes behave as a stack. With a = -20 and b = -21, freeing a and then b gives back -21
// first and -20 second. The stack is then empty, so the third image takes a new index, -22.
TEST_F(ImagesPagesTest, FreedIndexIsReusedLastFreedFirst) {
  int32_t a = rt_new_image(4, 4, 256, 7);
  int32_t b = rt_new_image(4, 4, 256, 7);
  rt_free_image(a, 1);
  rt_free_image(b, 1);
  EXPECT_EQ(rt_new_image(4, 4, 256, 7), b);
  EXPECT_EQ(rt_new_image(4, 4, 256, 7), a);
  EXPECT_EQ(rt_new_image(4, 4, 256, 7), std::min(a, b) - 1);
}

TEST_F(ImagesPagesTest, FreeErrors) {
  int32_t a = rt_new_image(4, 4, 12, 7);
  rt_free_image(a, 1);
  ASSERT_EQ(take_error(), 0);
  // A second free is recognised as an invalid handle (258). The page on display and a positive
  // page number are refused with 5 instead, as they name screen pages that may not be freed this
  // way.
  rt_free_image(a, 1);
  EXPECT_EQ(take_error(), 258);
  rt_free_image(rt_display_image(), 1);
  EXPECT_EQ(take_error(), 5);
  rt_free_image(3, 1);
  EXPECT_EQ(take_error(), 5);
}

// Both the write and the read image point at the image being freed. They must move to the display
// page in the same step, or the next statement would use a record that is gone.
TEST_F(ImagesPagesTest, FreeingTheDestinationFallsBackToTheDisplayPage) {
  int32_t a = rt_new_image(20, 5, 0, 7);
  rt_set_dest(a, 1);
  rt_set_source(a, 1);
  print("on the image");
  rt_free_image(a, 1);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(rt_dest(), rt_display_image());
  EXPECT_EQ(rt_source(), rt_display_image());
  EXPECT_EQ(row_trimmed(0, 1), "");
}

// The passed mask has 1 for width, 2 for height and 4 for mode. Mode 3 is therefore refused with
// mask 7 but ignored with mask 3. A width of 32768 is one more than a text image may have.
TEST_F(ImagesPagesTest, NewImageArgumentChecks) {
  struct Case {
    int32_t width, height, mode, passed, error;
  } cases[] =
      {
          {0, 10, 13, 7, 5},  {10, 0, 13, 7, 5},   {-3, 10, 13, 7, 5},  {10, 10, 3, 7, 5},
          {10, 10, 14, 7, 5}, {10, 10, 255, 7, 5}, {32768, 2, 0, 7, 5}, {70000, 2, 13, 7, 5},
          {10, 10, 3, 3, 0},  // no mode given: the write page's text mode
      };
  for (const Case& c : cases) {
    int32_t handle = rt_new_image(c.width, c.height, c.mode, c.passed);
    EXPECT_EQ(take_error(), c.error) << c.width << "x" << c.height << " mode " << c.mode;
    if (c.error) {
      EXPECT_EQ(handle, 0);
    } else {
      EXPECT_LT(handle, -1);
    }
  }
}

TEST_F(ImagesPagesTest, NewImageWithoutModeTakesTheWritePagesLook) {
  rt_color(14, 1, 0, 3);
  int32_t h = rt_new_image(30, 10, 0, 3);
  const ImageRecord& r = image_at(-h);
  EXPECT_EQ(r.is_text, 1);
  EXPECT_EQ(r.foreground, 14u);
  EXPECT_EQ(r.background, 1u);
  EXPECT_EQ(r.view_bottom, 9);
  EXPECT_EQ(r.pixels[0], 0x20);
  // The new image takes over colours 14 on 1 for later printing, yet its blank cells carry
  // attribute 0x07, not 0x1E.
  EXPECT_EQ(r.pixels[1], 0x07);
  EXPECT_FALSE(r.flags & image_screen_page);
}

// Each row lists what a new image of that mode starts with. The drawing colour begins equal to the
// foreground, and the colour mask is the highest colour number of the mode, such as 3 for mode 1
// and 255 for mode 13.
TEST_F(ImagesPagesTest, GraphicsImagesGetTheirModeDefaults) {
  struct Case {
    int32_t mode;
    uint32_t foreground, color_mask, palette0, palette1;
    int32_t font;
  } cases[] = {
      {1, 3, 3, 0xFF000000u, 0xFF00AAAAu, 8},     {2, 1, 1, 0xFF000000u, 0xFFFFFFFFu, 8},
      {9, 15, 15, 0xFF000000u, 0xFF0000AAu, 14},  {10, 3, 3, 0, 0, 14},
      {12, 15, 15, 0xFF000000u, 0xFF0000AAu, 16}, {13, 15, 255, 0xFF000000u, 0xFF0000AAu, 8},
  };
  for (const Case& c : cases) {
    const ImageRecord& r = image_at(-rt_new_image(64, 48, c.mode, 7));
    EXPECT_EQ(r.foreground, c.foreground) << c.mode;
    EXPECT_EQ(r.draw_color, c.foreground) << c.mode;
    EXPECT_EQ(r.color_mask, c.color_mask) << c.mode;
    EXPECT_EQ(r.palette[0], c.palette0) << c.mode;
    EXPECT_EQ(r.palette[1], c.palette1) << c.mode;
    EXPECT_EQ(r.font, c.font) << c.mode;
    EXPECT_EQ(r.transparent_color, -1) << c.mode;
  }
  const ImageRecord& ega = image_at(-rt_new_image(8, 8, 9, 7));
  // Entry 6 is brown, which palette_64 holds at index 20. Copying palette_64 in order would give
  // 0xFFAAAA00 here.
  EXPECT_EQ(ega.palette[6], 0xFFAA5500u);
  EXPECT_EQ(ega.palette[8], 0xFF555555u);
  const ImageRecord& blink = image_at(-rt_new_image(8, 8, 10, 7));
  // Mode 10 entries are small numbers, not opaque colours like those of the other palettes.
  EXPECT_EQ(blink.palette[4], 0u);
  EXPECT_EQ(blink.palette[5], 4u);
  EXPECT_EQ(blink.palette[7], 8u);
  const ImageRecord& deep = image_at(-rt_new_image(8, 8, 32, 7));
  // A 32-bit image stores colours in its pixels and has no palette, so code that reads palette
  // entries must check for null first.
  EXPECT_EQ(deep.palette, nullptr);
  EXPECT_EQ(deep.background, 0xFF000000u);
  EXPECT_EQ(deep.color_mask, 0xFFFFFFFFu);
}

TEST_F(ImagesPagesTest, CopyImageOwnsItsBuffers) {
  int32_t a = rt_new_image(10, 2, 0, 7);
  rt_set_dest(a, 1);
  print("original");
  int32_t b = rt_copy_image(a, 0, 1);
  ASSERT_LT(b, -1);
  const ImageRecord& copy = image_at(-b);
  EXPECT_NE(copy.pixels, image_at(-a).pixels);
  EXPECT_NE(copy.palette, image_at(-a).palette);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.pixels), 4), std::string("o\x07r\x07", 4));
  // The write page is moved away first so that freeing a involves no fallback. Reading the copy
  // afterwards shows that its cells do not depend on the original's buffer.
  rt_set_dest(0, 1);
  rt_free_image(a, 1);
  EXPECT_EQ(copy.pixels[0], 'o');
  // A text image cannot be converted to a graphics mode by copying; mask 3 marks the mode argument
  // as given.
  rt_copy_image(b, 13, 3);
  EXPECT_EQ(take_error(), 5);
}

TEST_F(ImagesPagesTest, StatementsDoNothingWhileAnErrorIsPending) {
  shared_flags.pending_error = 9;
  print("ignored", true);
  rt_cls(0, 0, 0);
  rt_color(2, 0, 0, 1);
  rt_locate(5, 5, 0, 0, 0, 3);
  EXPECT_EQ(rt_new_image(5, 5, 13, 7), 0);
  EXPECT_EQ(row_trimmed(0, 1), "");
  EXPECT_EQ(page0().foreground, 7u);
  EXPECT_EQ(rt_csrlin(), 1);  // the cursor queries still answer
  // The original 9 is still pending, so none of the skipped statements replaced it with an error
  // of its own.
  EXPECT_EQ(take_error(), 9);
}

}  // namespace
