// The page table, PCOPY and the current-image statements.
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/core/errors.h"
#include "runtime/core/shared_flags.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/screen/text_cells.h"

namespace {

// Entries added here are 0, which marks a page that has no image yet. The table never shrinks
// here, so existing page indexes keep their places.
bool grow_page_table(size_t entries) {
  if (screen.pages.size() >= entries) return true;
  try {
    screen.pages.resize(entries, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A new page looks like page 0 and shows through page 0's palette, so a
// palette change on the screen reaches every page.
int32_t create_page_like_page0() {
  const ImageRecord& first = image_at(screen.pages[0]);
  int32_t index = create_image(first.width, first.height, first.screen_mode);
  if (!index) return 0;
  ImageRecord& r = image_at(index);
  // The new image's own palette must be freed before its pointer is replaced, or that memory is
  // lost. Clearing the ownership flag records that the shared palette belongs to page 0 and not to
  // this page.
  if (r.screen_mode != 32) {
    std::free(r.palette);
    r.palette = first.palette;
    r.flags &= ~image_owns_palette;
  }
  // This flag makes rt_free_image refuse the page, and stops SCREEN from adopting it as a new
  // screen image.
  r.flags |= image_screen_page;
  set_image_font(first.font, r);
  return index;
}

}  // namespace

// Returns the image index for a page, making the image on first use, or 0 after raising an error.
// Page 0 must already exist because new pages are modelled on it.
int32_t ensure_page(int64_t page) {
  if (page < 0 || screen.pages.empty() || screen.pages[0] == 0) {
    rt_error(err_illegal_call);
    return 0;
  }
  // A page number the table or the memory cannot hold is reported as out of
  // memory rather than ending the process.
  if (!grow_page_table(static_cast<size_t>(page) + 1)) {
    rt_error(err_out_of_memory);
    return 0;
  }
  // Asking for page 5 when only page 0 exists grows the table to 6 entries but builds only page 5;
  // pages 1 to 4 stay 0. If creation fails the entry also stays 0, so a later call tries again.
  if (screen.pages[page] == 0) {
    int32_t index = create_page_like_page0();
    if (!index) {
      rt_error(err_out_of_memory);
      return 0;
    }
    screen.pages[page] = index;
  }
  return screen.pages[page];
}

void rt_pcopy(int32_t source_page, int32_t dest_page) {
  if (error_pending()) return;
  int32_t s = resolve_image(source_page, err_illegal_call);
  if (!s) return;
  int32_t d = resolve_image(dest_page, err_illegal_call);
  if (!d || s == d) return;
  const ImageRecord& from = image_at(s);
  ImageRecord& to = image_at(d);
  bool same_shape =
      from.bytes_per_pixel == to.bytes_per_pixel && from.width == to.width && from.height == to.height;
  // One-byte pixels are palette indexes, so the destination's mask must be at least the source's:
  // 15 into 255 is accepted, 255 into 15 is not.
  bool colours_fit = from.bytes_per_pixel != 1 || to.color_mask >= from.color_mask;
  if (!same_shape || !colours_fit) {
    rt_error(err_illegal_call);
    return;
  }
  size_t bytes = static_cast<size_t>(from.width) * from.height * from.bytes_per_pixel;
  // A text cell takes two bytes, so an 80x25 page is 4000 bytes and 2000 cells.
  if (from.is_text)
    move_cells(to.pixels, from.pixels, bytes / 2);
  else
    std::memmove(to.pixels, from.pixels, bytes);
}

void rt_set_dest(int32_t handle_or_page, int32_t passed) {
  if (error_pending() || !arg_passed(passed, 0)) return;
  if (int32_t index = resolve_image(handle_or_page, err_invalid_handle)) select_write(index);
}

void rt_set_source(int32_t handle_or_page, int32_t passed) {
  if (error_pending() || !arg_passed(passed, 0)) return;
  if (int32_t index = resolve_image(handle_or_page, err_invalid_handle)) select_read(index);
}

// Negating the index gives a handle in the form rt_set_dest accepts, so a program can save the
// current image and restore it later.
int32_t rt_dest() { return -screen.write_page.index; }
int32_t rt_source() { return -screen.read_page.index; }
int32_t rt_display_image() { return -screen.display_index.load(std::memory_order_relaxed); }

namespace {

// Null means an error is pending or the handle did not resolve; both size queries then return 0.
const ImageRecord* image_for_size_query(int32_t handle_or_page, int32_t passed) {
  if (error_pending()) return nullptr;
  if (!arg_passed(passed, 0)) return &write_image();
  int32_t index = resolve_image(handle_or_page, err_invalid_handle);
  return index ? &image_at(index) : nullptr;
}

}  // namespace

// Text images store their size in cells, so an 80x25 text page gives 80 here, not a pixel width.
int32_t rt_width(int32_t handle_or_page, int32_t passed) {
  const ImageRecord* r = image_for_size_query(handle_or_page, passed);
  return r ? r->width : 0;
}

int32_t rt_height(int32_t handle_or_page, int32_t passed) {
  const ImageRecord* r = image_for_size_query(handle_or_page, passed);
  return r ? r->height : 0;
}
