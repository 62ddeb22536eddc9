// Arbitrary bytes printed with random views and cursors: the cursor never
// leaves the page or the view rows, and nothing is written outside the
// view rows (bar the last row) or outside page 0.
#include <cstring>
#include <random>
#include <vector>

#include "screen_fixture.h"
#include "support/fake_clock.h"

namespace {

class PrintRandomTest : public ScreenTest {
 protected:
  // The fixed seed repeats the same sequence on each run with the same standard library, so a
  // failing trial can be reproduced.
  std::mt19937 rng{20240611};

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

  // Control codes are over-represented so that every one of them is hit.
  std::string random_text() {
    // Length 0 is included, so empty prints occur too. One character in three is drawn from the
    // control codes alone, and the rest may still hit one.
    std::string text(pick(0, 120), ' ');
    for (char& c : text) c = static_cast<char>(pick(0, 2) == 0 ? pick(0, 31) : pick(0, 255));
    return text;
  }

  void random_print_call() {
    std::string text = random_text();
    switch (pick(0, 3)) {
      case 0:
        prewrap(text);
        break;
      case 1:
        rt_print_comma();
        break;
      // Two of the four picks end here, so plain printing makes up about half of the calls.
      default:
        print(text, pick(0, 1) == 1);
    }
  }

  void expect_cursor_inside(int rows, int cols) {
    const ImageRecord& r = page0();
    ASSERT_GE(r.cursor_col, 1);
    ASSERT_LE(r.cursor_col, cols);
    // The last row is allowed outside the view because a cursor can be placed there and stays
    // until something moves it into the view.
    bool in_view = r.cursor_row >= r.view_top && r.cursor_row <= r.view_bottom;
    ASSERT_TRUE(in_view || r.cursor_row == rows)
        << "row " << r.cursor_row << " view " << r.view_top << "-" << r.view_bottom;
    ASSERT_LE(r.holding, 2);
  }

  static std::vector<uint8_t> snapshot(uint32_t from, uint32_t to) {
    return std::vector<uint8_t>(low_memory_at(from), low_memory_at(to));
  }
};

struct Grid {
  int32_t columns, rows;
};

TEST_F(PrintRandomTest, CursorAndWritesStayInsideThePageAndTheView) {
  FakeClock clock;  // the bell code pauses through it
  constexpr uint32_t guard = 4096;
  const uint32_t video_end = mem::text_pages + 65536;
  for (Grid grid : {Grid{80, 25}, Grid{40, 25}, Grid{80, 50}, Grid{70, 30}}) {
    // Each grid begins from a new start-up screen, so views and cursors of the previous grid have
    // no influence.
    screen_startup();
    rt_width_screen(grid.columns, grid.rows, 3);
    ASSERT_EQ(take_error(), 0);
    const uint32_t page_end = mem::text_pages + grid.columns * grid.rows * 2;
    std::memset(low_memory_at(mem::text_pages - guard), 0xA5, guard);
    std::memset(low_memory_at(video_end), 0x5A, guard);
    const auto around_before = snapshot(mem::text_pages - guard, mem::text_pages);
    // This range starts right behind page 0's cells and covers the rest of video memory as well as
    // the upper guard, so a write that spills into another page is caught. For 70x30 it begins at
    // offset 4200.
    const auto after_before = snapshot(page_end, video_end + guard);
    for (int trial = 0; trial < 300; ++trial) {
      // The bottom is drawn from top upwards, which keeps the view valid and includes views of a
      // single row.
      int top = pick(1, grid.rows), bottom = pick(top, grid.rows);
      rt_view_print(top, bottom, 1);
      // One trial in five starts on the last row, even when the view does not include it.
      int row = pick(0, 4) == 0 ? grid.rows : pick(top, bottom);
      locate(row, pick(1, grid.columns));
      ASSERT_EQ(take_error(), 0) << "view " << top << "-" << bottom << " row " << row;
      std::vector<std::string> outside(grid.rows + 1);
      // The index is the row number, with entry 0 unused. The last row is left out because
      // printing may start there and change it.
      for (int r = 1; r < grid.rows; ++r)
        if (r < top || r > bottom) outside[r] = row_text(0, r);
      for (int call = 0; call < 6; ++call) {
        random_print_call();
        expect_cursor_inside(grid.rows, grid.columns);
      }
      for (int r = 1; r < grid.rows; ++r) {
        if (r >= top && r <= bottom) continue;
        ASSERT_EQ(row_text(0, r), outside[r]) << "row " << r;
      }
      ASSERT_EQ(take_error(), 0);
    }
    EXPECT_EQ(snapshot(mem::text_pages - guard, mem::text_pages), around_before);
    EXPECT_EQ(snapshot(page_end, video_end + guard), after_before);
  }
}

}  // namespace
