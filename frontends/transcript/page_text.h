#pragma once
// The display page as text: one UTF-8 string per row (code page 437 read as
// Unicode), trailing blanks removed, and the cursor's row.
#include <string>
#include <vector>

struct PageText {
  std::vector<std::string> rows;
  int cursor_row = -1;  // 0-based; -1 when there is no text page
  int columns = 0;      // the page's width in cells
};

// Program thread (the page's writer): what the page holds at this moment.
PageText read_display_page();

// Any other thread: the same, inside a page read that a screen rebuild
// waits for; empty when a rebuild is under way.
PageText read_display_page_from_outside();
