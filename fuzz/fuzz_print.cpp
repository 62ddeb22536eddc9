// PRINT of arbitrary bytes on a text page of a chosen size, with a view and
// a cursor chosen by the input: the cursor never leaves the page or the view
// rows (the last row of the page aside), rows outside the view keep their
// text, and no byte of video memory outside page 0's cells changes.
//
// Every input starts from the screen a fresh start-up followed by WIDTH
// gives for its grid, so a crash reproduces from its input alone. Building
// that screen from scratch costs milliseconds (the image table is dropped
// and allocated anew), so it is done once per grid at initialisation and
// kept as the reference; an input then only undoes what PRINT can change.
//
// Two grids are text images at the limit of the 16-bit cursor, 32,767
// columns or rows, made the write page; there the input places the view
// and the cursor near either end of the long side, and no byte of video
// memory may change at all. A view holds at most 256 rows: a line end at
// its bottom moves every row of it, and a view from one end of the tallest
// image to the other made each line end move 131,000 cells, for nothing a
// view at either end does not show.
#include <algorithm>
#include <array>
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
  void restart() { now_ = start; }

 private:
  static constexpr int64_t start = 1000;
  int64_t now_ = start;
};

struct Grid {
  int32_t columns, rows;
  bool image;  // a text image as the write page, not the screen's page 0
  constexpr size_t cell_bytes() const { return static_cast<size_t>(columns) * static_cast<size_t>(rows) * 2; }
  constexpr size_t row_bytes() const { return static_cast<size_t>(columns) * 2; }
};
constexpr int32_t largest_side = 32767;
// The screen grids come first, so that the seeds' first byte keeps its grid.
constexpr Grid grids[] = {{80, 25, false},          {40, 25, false}, {80, 50, false}, {70, 30, false},
                          {largest_side, 3, true}, {4, largest_side, true}};
constexpr int grid_count = static_cast<int>(std::size(grids));
constexpr size_t max_cell_bytes =
    std::max_element(std::begin(grids), std::end(grids), [](const Grid& a, const Grid& b) {
      return a.cell_bytes() < b.cell_bytes();
    })->cell_bytes();
constexpr uint32_t guard = 4096;
constexpr uint32_t video_bytes = 65536;
constexpr uint32_t video_end = mem::text_pages + video_bytes;
constexpr uint8_t guard_before = 0xA5, guard_after = 0x5A;
constexpr int max_trials = 24;
constexpr int max_view_rows = 256;
constexpr int max_calls = 6;

StillClock clock_source;

// What a fresh start-up and WIDTH leave for one grid: page 0's record, its
// palette address cleared (every build allocates a new one), and all of
// video memory.
struct FreshScreen {
  ImageRecord page0;
  std::vector<uint8_t> video;
};
FreshScreen fresh[grid_count];

// The grid the screen is built for now, and page 0's record as that build
// left it, addresses and all.
int built_grid = -1;
ImageRecord built_page0;

// The image grids: the image's index, and its record and cells as made.
struct FreshImage {
  int32_t index = 0;
  ImageRecord record;
  std::vector<uint8_t> cells;
};
FreshImage fresh_image[grid_count];
std::vector<uint8_t> video_before;  // all of video memory before an input on an image

std::array<uint8_t, guard> before_pattern, after_pattern;

ImageRecord& page0() { return image_at(screen.pages[0]); }

// The page PRINT writes to for a grid: page 0 or the grid's image.
ImageRecord& target(int g) { return grids[g].image ? image_at(fresh_image[g].index) : page0(); }

// Copied byte for byte so that two records compare with memcmp.
ImageRecord without_palette(const ImageRecord& r) {
  ImageRecord copy;
  std::memcpy(static_cast<void*>(&copy), &r, sizeof copy);
  copy.palette = nullptr;
  return copy;
}

bool same_record(const ImageRecord& a, const ImageRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void set_width(int g) {
  rt_width_screen(grids[g].columns, grids[g].rows, 3);
  FUZZ_CHECK(shared_flags.pending_error.load() == 0, "WIDTH %d, %d failed", grids[g].columns, grids[g].rows);
}

// A change of grid is a WIDTH from the previous grid, which is cheap; it
// must give the very screen start-up gives, or inputs would depend on the
// ones run before them. The same grid only needs page 0 put back: PRINT,
// with CLS by form feed, writes only the write page's record and cells, and
// a write anywhere else in video memory fails the input that made it.
void start_on(int g) {
  clock_source.restart();
  if (grids[g].image) {
    FreshImage& f = fresh_image[g];
    image_at(f.index) = f.record;
    std::memcpy(f.record.pixels, f.cells.data(), f.cells.size());
    rt_set_dest(-f.index, 1);
    video_before.assign(low_memory_at(mem::text_pages - guard), low_memory_at(video_end + guard));
    return;
  }
  rt_set_dest(0, 1);
  if (g != built_grid) {
    const int from = built_grid;
    set_width(g);
    FUZZ_CHECK(same_record(without_palette(page0()), fresh[g].page0) &&
                   std::memcmp(low_memory_at(mem::text_pages), fresh[g].video.data(), video_bytes) == 0,
               "WIDTH %d, %d from %d, %d leaves another screen than start-up does", grids[g].columns,
               grids[g].rows, grids[from].columns, grids[from].rows);
    built_grid = g;
    built_page0 = page0();
    return;
  }
  page0() = built_page0;
  std::memcpy(low_memory_at(mem::text_pages), fresh[g].video.data(), grids[g].cell_bytes());
}

void check_cursor(const Grid& grid, const ImageRecord& r) {
  const int col = r.cursor_col, row = r.cursor_row;
  FUZZ_CHECK(col >= 1 && col <= grid.columns, "cursor column %d of %d", col, grid.columns);
  const bool in_view = row >= r.view_top && row <= r.view_bottom;
  FUZZ_CHECK(in_view || row == grid.rows, "cursor row %d, view %d-%d", row, r.view_top, r.view_bottom);
  FUZZ_CHECK(r.holding <= 2, "holding %d", int(r.holding));
}

// Before the page is the guard; after page 0's cells come the other pages
// as built, then the guard past the end of video memory. PRINT to an image
// changes none of it.
void check_outside_page0(int g) {
  if (grids[g].image) {
    FUZZ_CHECK(std::memcmp(low_memory_at(mem::text_pages - guard), video_before.data(), video_before.size()) == 0,
               "PRINT to an image changed video memory");
    return;
  }
  const uint32_t page_end = mem::text_pages + static_cast<uint32_t>(grids[g].cell_bytes());
  FUZZ_CHECK(std::memcmp(low_memory_at(mem::text_pages - guard), before_pattern.data(), guard) == 0,
             "bytes before the page changed");
  FUZZ_CHECK(std::memcmp(low_memory_at(page_end), fresh[g].video.data() + grids[g].cell_bytes(),
                         video_end - page_end) == 0 &&
                 std::memcmp(low_memory_at(video_end), after_pattern.data(), guard) == 0,
             "bytes after the page's cells changed");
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

// A place from low to high. A range of at most 256 takes one byte as it
// always did; a longer one (the side of a largest image) is reached near
// either end, where its edge is: the byte's low bit picks the end.
int pick_between(fuzz::Input& in, int low, int high) {
  const int span = high - low + 1;
  if (span <= 256) return low + in.pick(span);
  const int b = in.u8();
  return b & 1 ? high - (b >> 1) : low + (b >> 1);
}

// Rows first to last are as kept. A band is one comparison, and only one
// that differs is searched for its row: the tallest image has 32,766 rows.
void check_rows_kept(const Grid& grid, const uint8_t* cells, const uint8_t* kept, int first, int last, int top,
                     int bottom) {
  if (first > last) return;
  const size_t at = static_cast<size_t>(first - 1) * grid.row_bytes();
  if (std::memcmp(cells + at, kept + at, static_cast<size_t>(last - first + 1) * grid.row_bytes()) == 0) return;
  for (int r = first; r <= last; ++r) {
    const size_t row_at = static_cast<size_t>(r - 1) * grid.row_bytes();
    FUZZ_CHECK(std::memcmp(cells + row_at, kept + row_at, grid.row_bytes()) == 0, "row %d outside view %d-%d changed",
               r, top, bottom);
  }
}

void make_image(int g) {
  FreshImage& f = fresh_image[g];
  const int32_t handle = rt_new_image(grids[g].columns, grids[g].rows, 0, 7);
  FUZZ_CHECK(handle < -1, "a %d x %d text image could not be made", grids[g].columns, grids[g].rows);
  f.index = -handle;
  f.record = image_at(f.index);
  f.cells.assign(f.record.pixels, f.record.pixels + grids[g].cell_bytes());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::abort_on_process_exit();
  set_clock_source(&clock_source);
  string_storage_startup();
  int last_screen_grid = 0;
  for (int g = 0; g < grid_count; ++g) {
    if (grids[g].image) continue;
    screen_startup();
    set_width(g);
    fresh[g].page0 = without_palette(page0());
    fresh[g].video.assign(low_memory_at(mem::text_pages), low_memory_at(video_end));
    last_screen_grid = g;
  }
  built_grid = last_screen_grid;
  built_page0 = page0();
  for (int g = 0; g < grid_count; ++g)
    if (grids[g].image) make_image(g);
  before_pattern.fill(guard_before);
  after_pattern.fill(guard_after);
  std::memcpy(low_memory_at(mem::text_pages - guard), before_pattern.data(), guard);
  std::memcpy(low_memory_at(video_end), after_pattern.data(), guard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::clear_errors();
  const int g = in.pick(grid_count);
  const Grid grid = grids[g];
  start_on(g);

  static std::array<uint8_t, max_cell_bytes> kept;
  const uint8_t* cells = target(g).pixels;
  for (int trial = 0; trial < max_trials && !in.empty(); ++trial) {
    const int top = pick_between(in, 1, grid.rows);
    const int bottom = pick_between(in, top, std::min(grid.rows, top + max_view_rows - 1));
    rt_view_print(top, bottom, 3);
    const int row = in.pick(5) == 0 ? grid.rows : pick_between(in, top, bottom);
    rt_locate(row, pick_between(in, 1, grid.columns), 0, 0, 0, 3);
    FUZZ_CHECK(shared_flags.pending_error.load() == 0, "view %d-%d, row %d refused", top, bottom, row);

    std::memcpy(kept.data(), cells, grid.cell_bytes());
    const int calls = 1 + in.pick(max_calls);
    for (int call = 0; call < calls; ++call) {
      print_call(in);
      check_cursor(grid, target(g));
    }
    check_rows_kept(grid, cells, kept.data(), 1, top - 1, top, bottom);
    check_rows_kept(grid, cells, kept.data(), bottom + 1, grid.rows - 1, top, bottom);
    FUZZ_CHECK(shared_flags.pending_error.load() == 0, "PRINT raised error %d", shared_flags.pending_error.load());
  }
  check_outside_page0(g);
  return 0;
}
