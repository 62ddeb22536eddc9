/*
 * Hands out cells by advancing a pointer through the newest block and obtains a larger block when
 * the request does not fit. The base, next and limit pointers describe that block alone; older
 * ones are reached through their headers, which static_area_destroy follows to free them all.
 */
#include "runtime/strings/static_area.h"

#include "runtime/strings/storage_allocation.h"

namespace {

uintptr_t address_of(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Makes a new block of `size` bytes of cells the current one.
void obtain_block(StaticArea& area, uint64_t size) {
  void* memory = storage_malloc(sizeof(StaticBlockHeader) + size);
  // Does not return, so the header below is written only to a real block.
  if (memory == nullptr) storage_out_of_memory(oom::static_area);
  auto* header = static_cast<StaticBlockHeader*>(memory);
  header->previous = area.newest;
  header->size = size;
  area.newest = header;
  area.base = reinterpret_cast<uint8_t*>(header + 1);
  area.next = area.base;
  area.limit = area.base + size;
}

}  // namespace

void static_area_create(StaticArea& area) {
  area = StaticArea{};
  obtain_block(area, static_area_initial_size);
}

void static_area_destroy(StaticArea& area) {
  while (area.newest != nullptr) {
    StaticBlockHeader* previous = area.newest->previous;
    storage_free(area.newest);
    area.newest = previous;
  }
  area = StaticArea{};
}

uint8_t* static_area_alloc(StaticArea& area, uint32_t bytes) {
  // Rounds up to a multiple of 8, so 13 becomes 16; 64 bits keep the largest request from
  // wrapping.
  const uint64_t size = (static_cast<uint64_t>(bytes) + 7) & ~uint64_t{7};
  if (address_of(area.next) + size < address_of(area.limit)) {
    uint8_t* cell = area.next;
    area.next += size;
    return cell;
  }
  // The old block stays: live variables point into it.
  const uint64_t previous_size = area.newest != nullptr ? area.newest->size : 0;
  // After the first block of 1048576 bytes, a 16-byte request obtains 2097168.
  obtain_block(area, size + 2 * previous_size);
  area.next = area.base + size;
  return area.base;
}

void static_area_release(StaticArea& area, void* saved) {
  const uintptr_t value = address_of(saved);
  if (value >= address_of(area.base) && value <= address_of(area.limit))
    area.next = static_cast<uint8_t*>(saved);
  else
    area.next = area.base;  // a newer block was obtained since it was saved
}
