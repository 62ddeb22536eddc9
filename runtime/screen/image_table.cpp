// The image table: slots, the free-index stack, handle resolution and the
// current-image selectors.
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/core/errors.h"
#include "runtime/screen/screen_state.h"

// Never destroyed: the process ends with exit() on the control thread while
// other threads may still look at the pages, and images live until then.
ScreenState& screen = *new ScreenState();

namespace {

bool grow_image_table() {
  std::unique_ptr<ImageRecord[]> block(new (std::nothrow) ImageRecord[image_block_size]());
  if (!block) return false;
  try {
    screen.blocks.push_back(std::move(block));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool make_room_on_free_stack() {
  std::vector<int32_t>& stack = screen.free_indexes;
  if (stack.size() < stack.capacity()) return true;
  try {
    stack.reserve(stack.capacity() + image_block_size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

int32_t alloc_image_slot() {
  int32_t index;
  if (!screen.free_indexes.empty()) {
    index = screen.free_indexes.back();
    screen.free_indexes.pop_back();
  } else {
    if (screen.next_fresh == screen.blocks.size() * image_block_size && !grow_image_table()) {
      rt_error(err_image_table_full);
      return 0;
    }
    index = static_cast<int32_t>(screen.next_fresh++);
  }
  image_at(index).in_use = 1;
  return index;
}

void free_image_slot(int32_t index) {
  if (!image_index_valid(index)) return;
  if (!make_room_on_free_stack()) {
    rt_error(err_free_stack_full);
    return;
  }
  // No memory-access statement exists to hold a lock, so zeroing the
  // record also drops its lock identity.
  std::memset(&image_at(index), 0, sizeof(ImageRecord));
  screen.free_indexes.push_back(index);
}

bool image_index_valid(int64_t index) {
  return index > 0 && index < static_cast<int64_t>(screen.next_fresh) &&
         image_at(static_cast<int32_t>(index)).in_use;
}

void release_image(int32_t index) {
  if (!image_index_valid(index)) return;
  ImageRecord& r = image_at(index);
  if (r.flags & image_owns_pixels) std::free(r.pixels);
  if (r.flags & image_owns_palette) std::free(r.palette);
  r.pixels = nullptr;
  r.palette = nullptr;
  free_image_slot(index);
}

int32_t resolve_image(int64_t handle_or_page, int32_t bad_handle_error) {
  if (handle_or_page >= 0) return ensure_page(handle_or_page);
  if (!image_index_valid(-handle_or_page)) {
    rt_error(bad_handle_error);
    return 0;
  }
  return static_cast<int32_t>(-handle_or_page);
}

void select_display(int32_t index) {
  screen.display_record.store(&image_at(index), std::memory_order_release);
  screen.display_index.store(index, std::memory_order_release);
}

void select_write(int32_t index) { screen.write_page = {index, &image_at(index)}; }

void select_read(int32_t index) { screen.read_page = {index, &image_at(index)}; }

void reset_image_table() {
  for (uint32_t index = 2; index < screen.next_fresh; ++index) release_image(static_cast<int32_t>(index));
  screen.blocks.clear();
  screen.free_indexes.clear();
  screen.free_indexes.reserve(image_block_size);
  screen.next_fresh = 0;
  // Indexes 0 and 1 never hold images, so no valid handle is 0 or -1.
  if (!grow_image_table()) {
    rt_error(err_image_table_full);
    return;
  }
  screen.next_fresh = 2;
}
