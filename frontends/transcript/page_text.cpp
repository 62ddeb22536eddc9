/*
 * Turns the display page's cells into UTF-8 rows. Both readers share read_page; the one for other
 * threads brackets it with a begin and end of the page read, and gives an empty result if the read
 * cannot begin.
 */
#include "frontends/transcript/page_text.h"

#include "runtime/display/cp437.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/screen/text_cells.h"

namespace {

std::string row_text(const ImageRecord& page, int32_t row) {
  std::string text;
  size_t kept = 0;  // length up to the last non-blank character
  for (int32_t col = 0; col < page.width; ++col) {
    const uint8_t character = static_cast<uint8_t>(load_cell(page.pixels + 2 * (row * page.width + col)) & 0xFF);
    append_utf8(text, cp437_to_unicode[character]);
    // Character 0 counts as blank, like a space. `kept` is a byte length taken after a whole
    // character, so the cut never splits a UTF-8 sequence.
    if (character != ' ' && character != 0) kept = text.size();
  }
  text.resize(kept);
  return text;
}

PageText read_page(const ImageRecord* page) {
  PageText out;
  if (page == nullptr || !page->is_text || page->pixels == nullptr) return out;
  out.rows.reserve(static_cast<size_t>(page->height));
  for (int32_t row = 0; row < page->height; ++row) out.rows.push_back(row_text(*page, row));
  out.cursor_row = page->cursor_row - 1;
  out.columns = page->width;
  return out;
}

}  // namespace

PageText read_display_page() { return read_page(screen.display_record.load(std::memory_order_acquire)); }

PageText read_display_page_from_outside() {
  // A refused read returns at once and must not reach screen_end_page_read.
  if (!screen_begin_page_read()) return {};
  PageText out = read_display_page();
  screen_end_page_read();
  return out;
}
