// SCREEN: building the screen pages, choosing the active and visual page,
// and the hand-off that keeps frame production away from pages while they
// are rebuilt.
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/low_memory.h"
#include "runtime/core/shared_flags.h"
#include "runtime/platform/clock.h"
#include "runtime/screen/font_cells.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/screen/text_cells.h"

namespace {

constexpr uint32_t video_memory_size = 65536;
constexpr int32_t screen_page_count = 8;

struct TextGrid {
  int32_t columns, rows, font;
};

struct GraphicsSize {
  int32_t mode, width, height;
};

constexpr GraphicsSize graphics_sizes[] = {
    {1, 320, 200},  {2, 640, 200},  {7, 320, 200},  {8, 640, 200},  {9, 640, 350},
    {10, 640, 350}, {11, 640, 480}, {12, 640, 480}, {13, 320, 200},
};

const GraphicsSize* find_graphics_size(int32_t mode) {
  for (const GraphicsSize& g : graphics_sizes)
    if (g.mode == mode) return &g;
  return nullptr;
}

// --- Hand-off with frame production -------------------------------------

// Waits until frame production has seen the request (in automatic display)
// and no other reader is inside the display page. A control thread in
// shutdown produces no more frames, so the wait ends then too; otherwise
// the program thread would never reach its acknowledgement and shutdown
// would wait for ever.
bool begin_screen_change() {
  if (!screen.threads_running.load(std::memory_order_acquire)) return false;
  const bool production_runs = shared_flags.autodisplay.load(std::memory_order_acquire) != 0;
  // seq_cst: the request is stored and then the readers are counted, while
  // a reader counts itself and then reads the request (screen_begin_page_read).
  screen.change_handoff.store(1);
  while (((production_runs && screen.change_handoff.load() != 2) || screen.page_readers.load() != 0) &&
         !shared_flags.closing.load(std::memory_order_acquire))
    sleep_ms(0);
  return true;
}

void end_screen_change(bool handed_off) {
  screen.frame_stale.store(1, std::memory_order_release);
  if (handed_off) screen.change_handoff.store(0, std::memory_order_release);
}

// --- Releasing and building the screen pages ----------------------------

void release_screen() {
  // Highest page first, so the freed indexes come back in page order.
  for (size_t page = screen.pages.size(); page-- > 1;)
    if (screen.pages[page]) release_image(screen.pages[page]);
  if (!screen.pages.empty() && screen.pages[0]) {
    if (screen.screen_is_image)
      image_at(screen.pages[0]).flags &= ~image_screen_page;
    else
      release_image(screen.pages[0]);
  }
  screen.pages.assign(1, 0);
  screen.screen_is_image = false;
  screen.write_page = {};
  screen.read_page = {};
}

void finish_screen(int32_t first_page) {
  select_display(first_page);
  select_write(first_page);
  select_read(first_page);
  screen.active_page = 0;
  // The function-key line is never on in this runtime, so there is no line
  // to redraw here.
}

// The grid the previous screen had, 0x0x0 when it was not a text screen.
TextGrid previous_text_grid() {
  if (screen.pages.empty() || !screen.pages[0]) return {0, 0, 0};
  const ImageRecord& r = image_at(screen.pages[0]);
  if (!r.is_text) return {0, 0, 0};
  return {r.width, r.height, r.font};
}

int32_t font_for_rows(int32_t rows) {
  if (rows == 43) return 14;
  if (rows == 50) return 8;
  return 16;
}

TextGrid grid_from_partial_request(const WidthRequest& w, const TextGrid& previous) {
  if (w.rows) {
    int32_t font = font_for_rows(w.rows);
    if (previous.columns == 40) return {40, w.rows, font + 1};
    return {80, w.rows, font};
  }
  int32_t rows = (previous.rows == 43 || previous.rows == 50) ? previous.rows : 25;
  int32_t font = font_for_rows(rows) + (w.columns == 40 ? 1 : 0);
  return {w.columns, rows, font};
}

TextGrid grid_kept_from(const TextGrid& previous) {
  constexpr TextGrid kept[] = {{80, 50, 8}, {40, 50, 9}, {80, 43, 8}, {40, 43, 9}, {40, 25, 17}};
  for (const TextGrid& g : kept)
    if (g.columns == previous.columns && g.rows == previous.rows) return g;
  return {80, 25, 16};
}

TextGrid choose_text_grid(const TextGrid& previous) {
  const WidthRequest& w = screen.pending_width;
  TextGrid grid;
  if (w.columns && w.rows && w.font)
    grid = {w.columns, w.rows, w.font};
  else if (w.columns || w.rows)
    grid = grid_from_partial_request(w, previous);
  else
    grid = grid_kept_from(previous);
  if (grid.columns == 40 && grid.rows == 25) grid.font = 17;
  if (grid.columns == 80 && grid.rows == 25) grid.font = 16;
  screen.pending_width = {};
  return grid;
}

uint32_t text_page_bytes(const TextGrid& g) {
  if (g.rows == 25 && g.columns == 40) return 2048;
  if (g.rows == 25 && g.columns == 80) return 4096;
  return static_cast<uint32_t>(g.columns * g.rows * 2);
}

// Pages that fit into video memory live there, where BASIC programs can
// reach them by address; the rest get buffers of their own.
int32_t create_text_page(int32_t page, const TextGrid& g, uint32_t page_bytes) {
  uint32_t in_video_memory = video_memory_size / page_bytes;
  if (static_cast<uint32_t>(page) < in_video_memory)
    return create_image_on_buffer(low_memory_at(mem::text_pages + page * page_bytes), g.columns, g.rows, 0);
  return create_image(g.columns, g.rows, 0);
}

bool build_text_pages(const TextGrid& g) {
  uint32_t page_bytes = text_page_bytes(g);
  screen.pages.assign(screen_page_count, 0);
  for (int32_t page = 0; page < screen_page_count; ++page) {
    int32_t index = create_text_page(page, g, page_bytes);
    if (!index) return false;
    ImageRecord& r = image_at(index);
    set_image_font(g.font, r);
    r.flags |= image_screen_page;
    screen.pages[page] = index;
  }
  fill_cells(low_memory_at(mem::text_pages), video_memory_size / 2, blank_cell & 0xFF, blank_cell >> 8);
  return true;
}

void build_text_screen() {
  bool handed_off = begin_screen_change();
  TextGrid grid = choose_text_grid(previous_text_grid());
  release_screen();
  if (!build_text_pages(grid)) {
    // Only a grid with pages outside video memory can run out of memory;
    // the default grid lives entirely in video memory.
    release_screen();
    build_text_pages({80, 25, 16});
    rt_error(err_out_of_memory);
  }
  finish_screen(screen.pages[0]);
  end_screen_change(handed_off);
}

// Graphics screens get page 0 only; further pages are made on demand.
void build_graphics_screen(const GraphicsSize& size) {
  bool handed_off = begin_screen_change();
  screen.pending_width = {};
  release_screen();
  int32_t index;
  if (size.mode == 13) {
    std::memset(low_memory_at(mem::vga_pixels), 0, static_cast<size_t>(size.width) * size.height);
    index = create_image_on_buffer(low_memory_at(mem::vga_pixels), size.width, size.height, 13);
  } else {
    index = create_image(size.width, size.height, size.mode);
  }
  if (!index) {
    build_text_pages({80, 25, 16});
    index = screen.pages[0];
    rt_error(err_out_of_memory);
  } else {
    image_at(index).flags |= image_screen_page;
    screen.pages[0] = index;
  }
  finish_screen(index);
  end_screen_change(handed_off);
}

void show_image_as_screen(int32_t index) {
  bool handed_off = begin_screen_change();
  screen.pending_width = {};
  release_screen();
  image_at(index).flags |= image_screen_page;
  screen.pages[0] = index;
  screen.screen_is_image = true;
  finish_screen(index);
  end_screen_change(handed_off);
}

bool screen_built_in_mode(int32_t mode) {
  if (screen.pages.empty() || !screen.pages[0] || screen.screen_is_image) return false;
  const WidthRequest& w = screen.pending_width;
  return image_at(screen.pages[0]).screen_mode == mode && !w.columns && !w.rows && !w.font;
}

// Another screen page cannot become the screen: rebuilding would free it.
void set_screen_image(int32_t handle) {
  int64_t index = -static_cast<int64_t>(handle);
  if (!image_index_valid(index)) {
    rt_error(err_invalid_handle);
    return;
  }
  if (index == screen.pages[0]) return;
  if (image_at(static_cast<int32_t>(index)).flags & image_screen_page) {
    rt_error(err_illegal_call);
    return;
  }
  show_image_as_screen(static_cast<int32_t>(index));
}

void set_screen_mode(int32_t mode) {
  if (mode < 0) {
    set_screen_image(mode);
    return;
  }
  if (screen_built_in_mode(mode)) return;
  if (mode == 0) {
    build_text_screen();
    return;
  }
  if (const GraphicsSize* size = find_graphics_size(mode))
    build_graphics_screen(*size);
  else
    rt_error(err_illegal_call);
}

// --- Active and visual pages --------------------------------------------

void reset_write_page_look() {
  reset_page_colors();
  reset_view(write_image());
}

void select_active_page(int32_t page) {
  int32_t index = ensure_page(page);
  if (!index) return;
  const ImageRecord& previous = write_image();
  if (index != screen.write_page.index || index != screen.read_page.index) {
    if (!previous.is_text) image_at(index).graphics = previous.graphics;
    select_write(index);
    select_read(index);
  }
  reset_write_page_look();
  ImageRecord& r = write_image();
  if (r.cursor_row > text_rows(r)) r.cursor_row = 1;
  screen.active_page = page;
}

void select_visual_page(int32_t page) {
  int32_t index = ensure_page(page);
  if (!index) return;
  if (index != screen.display_index.load(std::memory_order_relaxed)) select_display(index);
  reset_write_page_look();
}

}  // namespace

void rt_screen(int32_t mode, int32_t /*colour_switch*/, int32_t active_page, int32_t visual_page,
               int32_t /*reserved*/, int32_t passed) {
  if (error_pending()) return;
  bool plain_screen_0 = passed == 1 && mode == 0;
  if (!plain_screen_0) screen.auto_rows_50 = false;
  if (arg_passed(passed, 0)) set_screen_mode(mode);
  if (error_pending()) return;
  bool active = arg_passed(passed, 2), visual = arg_passed(passed, 3);
  if (active && !visual) {
    visual = true;
    visual_page = active_page;
  }
  if (active) select_active_page(active_page);
  if (visual && !error_pending()) select_visual_page(visual_page);
}

void screen_set_threads_running(bool running) {
  screen.threads_running.store(running, std::memory_order_release);
}

bool screen_change_pass() {
  int32_t requested = 1;
  if (screen.change_handoff.compare_exchange_strong(requested, 2, std::memory_order_acq_rel)) sleep_ms(0);
  return screen.change_handoff.load(std::memory_order_acquire) != 0;
}

bool screen_begin_page_read() {
  screen.page_readers.fetch_add(1);
  if (screen.change_handoff.load() == 0) return true;
  screen.page_readers.fetch_sub(1);
  return false;
}

void screen_end_page_read() { screen.page_readers.fetch_sub(1); }

bool screen_take_frame_stale() { return screen.frame_stale.exchange(0, std::memory_order_acq_rel) != 0; }

void screen_startup() {
  reset_image_table();
  screen.pages.assign(1, 0);
  screen.write_page = {};
  screen.read_page = {};
  screen.display_index.store(0);
  screen.display_record.store(nullptr);
  screen.screen_is_image = false;
  screen.active_page = 0;
  screen.pending_width = {};
  screen.controls_as_glyphs = false;
  screen.key_line_drawing = false;
  screen.change_handoff.store(0);
  screen.threads_running.store(false);
  screen.frame_stale.store(0);
  rt_screen(0, 0, 0, 0, 0, 1);
  screen.auto_rows_50 = true;
}
