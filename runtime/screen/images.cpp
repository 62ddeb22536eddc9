// The image statements: create, copy and free an image.
#include <cstdlib>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/shared_flags.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"

namespace {

constexpr int32_t failed_image = -1;

// Text cursors and view rows are 16-bit, so a text image may have at most
// 32,767 columns and rows; graphics sizes are limited by the 16-bit fields.
bool image_size_fits(int32_t width, int32_t height, int32_t mode) {
  int32_t limit = mode == 0 ? 32767 : 65535;
  return width >= 1 && height >= 1 && width <= limit && height <= limit;
}

// Without a mode the new image is drawn like the write page.
void inherit_write_page_look(ImageRecord& r) {
  const ImageRecord& w = write_image();
  if (r.palette && w.palette) std::memcpy(r.palette, w.palette, 256 * sizeof(uint32_t));
  set_image_font(w.font, r);
  r.foreground = w.foreground;
  r.background = w.background;
  r.transparent_color = w.transparent_color;
  r.alpha_disabled = w.alpha_disabled;
  r.print_mode = w.print_mode;
}

bool copy_buffers(ImageRecord& to, const ImageRecord& from) {
  size_t bytes = static_cast<size_t>(from.width) * from.height * from.bytes_per_pixel;
  to.pixels = static_cast<uint8_t*>(std::malloc(bytes));
  to.palette = from.palette ? static_cast<uint32_t*>(std::malloc(256 * sizeof(uint32_t))) : nullptr;
  if (!to.pixels || (from.palette && !to.palette)) {
    std::free(to.pixels);
    std::free(to.palette);
    return false;
  }
  std::memcpy(to.pixels, from.pixels, bytes);
  if (to.palette) std::memcpy(to.palette, from.palette, 256 * sizeof(uint32_t));
  return true;
}

// The current images must never be left on a freed slot.
void move_selectors_off(int32_t index) {
  int32_t display = screen.display_index.load(std::memory_order_relaxed);
  if (screen.write_page.index == index) select_write(display);
  if (screen.read_page.index == index) select_read(display);
}

}  // namespace

int32_t rt_new_image(int32_t width, int32_t height, int32_t mode, int32_t passed) {
  if (error_pending()) return 0;
  bool mode_given = arg_passed(passed, 2);
  int32_t effective_mode = mode_given ? mode : write_image().screen_mode;
  if (!is_image_mode(effective_mode) || !image_size_fits(width, height, effective_mode)) {
    rt_error(err_illegal_call);
    return 0;
  }
  int32_t index = create_image(width, height, effective_mode);
  if (!index) return failed_image;
  if (!mode_given) inherit_write_page_look(image_at(index));
  return -index;
}

int32_t rt_copy_image(int32_t handle, int32_t mode, int32_t passed) {
  if (error_pending()) return 0;
  int32_t source =
      arg_passed(passed, 0) ? resolve_image(handle, err_invalid_handle) : screen.write_page.index;
  if (!source) return 0;
  // Converting to another pixel format belongs to the graphics support,
  // which this runtime does not have.
  if (arg_passed(passed, 1) && mode != image_at(source).screen_mode) {
    rt_error(err_illegal_call);
    return 0;
  }
  int32_t index = alloc_image_slot();
  if (!index) return 0;
  ImageRecord& to = image_at(index);
  const ImageRecord& from = image_at(source);
  to = from;
  to.lock_ref = nullptr;
  to.lock_id = 0;
  to.flags = 0;
  if (!copy_buffers(to, from)) {
    free_image_slot(index);
    return failed_image;
  }
  to.flags = image_owns_pixels | (to.palette ? image_owns_palette : 0);
  return -index;
}

void rt_free_image(int32_t handle, int32_t passed) {
  if (error_pending()) return;
  if (!arg_passed(passed, 0) || handle >= 0) {
    rt_error(err_illegal_call);
    return;
  }
  int64_t index = -static_cast<int64_t>(handle);
  if (!image_index_valid(index)) {
    rt_error(err_invalid_handle);
    return;
  }
  if (image_at(static_cast<int32_t>(index)).flags & image_screen_page) {
    rt_error(err_illegal_call);
    return;
  }
  move_selectors_off(static_cast<int32_t>(index));
  release_image(static_cast<int32_t>(index));
}
