#pragma once
// The state the text screen statements share: the image table, the page
// table and the current-image selectors. Program thread only, except the
// fields marked as read or written by frame production.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/screen/image_record.h"

// The image table grows by this many records at a time; the free-index
// stack grows by the same step.
inline constexpr uint32_t image_block_size = 4096;

// A requested text grid; 0 in a field means that part was not requested.
struct WidthRequest {
  int32_t columns = 0;
  int32_t rows = 0;
  int32_t font = 0;
};

struct CurrentImage {
  int32_t index = 0;              // image table index; 0 before the first SCREEN
  ImageRecord* record = nullptr;  // that record
};

struct ScreenState {
  // Image table in blocks that never move once allocated, so a record
  // reference (in particular the display page that frame production reads
  // on the control thread) stays valid while the table grows.
  std::vector<std::unique_ptr<ImageRecord[]>> blocks;
  uint32_t next_fresh = 0;            // lowest index never handed out
  std::vector<int32_t> free_indexes;  // reused last-freed first
  std::vector<int32_t> pages;         // page number → image index, 0 absent

  CurrentImage write_page;  // PRINT, CLS, COLOR, LOCATE act here
  CurrentImage read_page;
  // The page frame production shows. Written by the program thread, read
  // by frame production.
  std::atomic<int32_t> display_index{0};
  std::atomic<ImageRecord*> display_record{nullptr};

  bool screen_is_image = false;  // SCREEN was given an image handle
  int32_t active_page = 0;       // last page SCREEN made active
  WidthRequest pending_width;    // WIDTH request waiting for SCREEN 0 to build it
  // The first LOCATE below the 25th row of the start-up screen switches it
  // to 80x50 once; set by start-up, cleared by SCREEN, WIDTH and that LOCATE.
  bool auto_rows_50 = false;
  // PRINT draws control codes as glyphs while either is on.
  bool controls_as_glyphs = false;
  bool key_line_drawing = false;

  // Screen-change hand-off with frame production: 0 idle, 1 requested (set
  // by the program thread), 2 acknowledged (set by frame production); the
  // program thread puts it back to 0 when the pages are rebuilt.
  std::atomic<int32_t> change_handoff{0};
  // Readers of the display page other than frame production (the terminal)
  // inside a read; a rebuild waits until there are none.
  std::atomic<int32_t> page_readers{0};
  // Set by start-up once the control thread runs; before that nobody reads
  // the pages and the hand-off is skipped.
  std::atomic<bool> threads_running{false};
  // Called on the program thread just before CLS clears a page; set before
  // the threads start by a front end that keeps a record of the text shown.
  void (*clear_observer)() = nullptr;
  // 1 after the screen pages were rebuilt or re-fonted, so the next frame
  // must be drawn in full. Set by the program thread, cleared by frame
  // production when it takes it.
  std::atomic<uint8_t> frame_stale{0};
};

extern ScreenState& screen;

inline ImageRecord& image_at(int32_t index) {
  return screen.blocks[static_cast<uint32_t>(index) / image_block_size]
                      [static_cast<uint32_t>(index) % image_block_size];
}
inline ImageRecord& write_image() { return *screen.write_page.record; }

inline bool arg_passed(int32_t passed, int n) { return (passed >> n) & 1; }

// BASIC error numbers raised here.
inline constexpr int32_t err_illegal_call = 5;
inline constexpr int32_t err_out_of_memory = 7;
inline constexpr int32_t err_invalid_handle = 258;
inline constexpr int32_t err_image_table_full = 502;
inline constexpr int32_t err_free_stack_full = 503;

// Image table (image_table.cpp).
// Frees every image, then leaves an empty table with indexes 0 and 1 taken.
void reset_image_table();
int32_t alloc_image_slot();
void free_image_slot(int32_t index);
bool image_index_valid(int64_t index);
// Frees what the record owns, then its slot.
void release_image(int32_t index);
// A handle (negative) or page number (0 and up) to an image index; raises
// `bad_handle_error` for an invalid handle and returns 0 after any error.
int32_t resolve_image(int64_t handle_or_page, int32_t bad_handle_error);
void select_display(int32_t index);
void select_write(int32_t index);
void select_read(int32_t index);

// Image creation (image_create.cpp). Both return the new index, or 0 when
// the mode is not an image mode or memory could not be had.
int32_t create_image_on_buffer(uint8_t* buffer, int32_t width, int32_t height, int32_t mode);
int32_t create_image(int32_t width, int32_t height, int32_t mode);
bool is_image_mode(int32_t mode);
void set_image_font(int32_t font, ImageRecord& r);
void reset_page_colors();
void reset_view(ImageRecord& r);

// Pages (pages.cpp). 0 after an error.
int32_t ensure_page(int64_t page);
