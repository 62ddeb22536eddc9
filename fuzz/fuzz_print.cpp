// PRINT of arbitrary bytes on a text page of a chosen size, with a view and
// a cursor chosen by the input: the cursor never leaves the page or the view
// rows (the last row of the page aside), rows outside the view keep their
// text, and no byte of video memory outside page 0's cells changes.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/core/low_memory.h"
#include "runtime/platform/clock.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/strings/string_storage.h"

namespace {

// The bell pauses; time only moves when the code sleeps, so no input waits.
class StillClock : public ClockSource {
 public:
  int64_t now_ms() override { return now_; }
  void sleep_ms(int ms) override { now_ += ms < 0 ? 0 : ms; }

 private:
  int64_t now_ = 1000;
};

struct Grid {
  int32_t columns, rows;
};
constexpr Grid grids[] = {{80, 25}, {40, 25}, {80, 50}, {70, 30}};
constexpr uint32_t guard = 4096;
constexpr uint32_t video_end = mem::text_pages + 65536;
constexpr int max_trials = 24;
constexpr int max_calls = 6;

std::vector<uint8_t> snapshot(uint32_t from, uint32_t to) {
  return std::vector<uint8_t>(low_memory_at(from), low_memory_at(to));
}

std::string row_text(int row, int columns) {
  const uint8_t* at = low_memory_at(mem::text_pages + static_cast<uint32_t>((row - 1) * columns * 2));
  return std::string(reinterpret_cast<const char*>(at), static_cast<size_t>(columns * 2));
}

void check_cursor(const Grid& grid) {
  const ImageRecord& r = image_at(screen.pages[0]);
  const int col = r.cursor_col, row = r.cursor_row;
  FUZZ_CHECK(col >= 1 && col <= grid.columns, "cursor column %d of %d", col, grid.columns);
  const bool in_view = row >= r.view_top && row <= r.view_bottom;
  FUZZ_CHECK(in_view || row == grid.rows, "cursor row %d, view %d-%d", row, r.view_top, r.view_bottom);
  FUZZ_CHECK(r.holding <= 2, "holding %d", int(r.holding));
}

void print_call(fuzz::Input& in) {
  const std::string text = in.text(160);
  StringDescriptor d = fuzz::view_of(text);
  switch (in.pick(4)) {
    case 0: rt_print_prewrap(&d); break;
    case 1: rt_print_comma(); break;
    default: rt_print(&d, in.pick(2));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::abort_on_process_exit();
  static StillClock clock;
  set_clock_source(&clock);
  string_storage_startup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::clear_errors();
  const Grid grid = grids[in.pick(4)];
  screen_startup();
  rt_width_screen(grid.columns, grid.rows, 3);
  FUZZ_CHECK(shared_flags.pending_error.load() == 0, "WIDTH %d, %d failed", grid.columns, grid.rows);

  const uint32_t page_end = mem::text_pages + static_cast<uint32_t>(grid.columns * grid.rows * 2);
  std::memset(low_memory_at(mem::text_pages - guard), 0xA5, guard);
  std::memset(low_memory_at(video_end), 0x5A, guard);
  const auto before_page = snapshot(mem::text_pages - guard, mem::text_pages);
  const auto after_page = snapshot(page_end, video_end + guard);

  for (int trial = 0; trial < max_trials && !in.empty(); ++trial) {
    const int top = 1 + in.pick(grid.rows);
    const int bottom = top + in.pick(grid.rows - top + 1);
    rt_view_print(top, bottom, 3);
    const int row = in.pick(5) == 0 ? grid.rows : top + in.pick(bottom - top + 1);
    rt_locate(row, 1 + in.pick(grid.columns), 0, 0, 0, 3);
    FUZZ_CHECK(shared_flags.pending_error.load() == 0, "view %d-%d, row %d refused", top, bottom, row);

    std::vector<std::string> outside(static_cast<size_t>(grid.rows) + 1);
    for (int r = 1; r < grid.rows; ++r)
      if (r < top || r > bottom) outside[static_cast<size_t>(r)] = row_text(r, grid.columns);
    const int calls = 1 + in.pick(max_calls);
    for (int call = 0; call < calls; ++call) {
      print_call(in);
      check_cursor(grid);
    }
    for (int r = 1; r < grid.rows; ++r)
      if (r < top || r > bottom)
        FUZZ_CHECK(row_text(r, grid.columns) == outside[static_cast<size_t>(r)], "row %d outside view %d-%d changed",
                   r, top, bottom);
    FUZZ_CHECK(shared_flags.pending_error.load() == 0, "PRINT raised error %d", shared_flags.pending_error.load());
  }
  FUZZ_CHECK(snapshot(mem::text_pages - guard, mem::text_pages) == before_page, "bytes before the page changed");
  FUZZ_CHECK(snapshot(page_end, video_end + guard) == after_page, "bytes after the page's cells changed");
  return 0;
}
