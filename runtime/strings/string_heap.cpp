/*
 * Makes room in the heap block and keeps the string descriptors pointing into it. A compaction
 * slides live strings down, then reallocates the block if it is still too full; either step may
 * rewrite data pointers, so callers must fetch data, block and used afresh afterwards. Sliding and
 * trimming both depend on the heap list standing in byte order.
 */
#include "runtime/strings/string_heap.h"

#include <cstring>

#include "runtime/strings/storage_allocation.h"

namespace {

// Moves live strings down to close gaps wider than the spare bytes and sets
// heap_used to the end of the last one. A list without slots leaves
// heap_used alone.
void slide_strings_down(StringHeap& heap) {
  if (heap.list.count == 0) return;
  uint64_t destination = 0;
  for (uint32_t i = 0; i < heap.list.count; ++i) {
    StringDescriptor* s = heap.list.slots[i];
    if (s == dead_slot()) continue;
    uint64_t start = heap_offset(heap, s->data);
    // A gap of exactly 32 bytes stays: with the previous string ending at 10, one starting at 42
    // is left alone and one at 43 moves to 10.
    if (start > destination + string_heap_spare) {
      if (s->length > 0) std::memmove(heap.block + destination, s->data, static_cast<size_t>(s->length));
      s->data = heap.block + destination;
      start = destination;
    }
    destination = start + static_cast<uint64_t>(s->length);
  }
  heap.used = destination;
}

// Reallocates the block and points every live string at its new place.
void grow_block(StringHeap& heap, uint64_t required) {
  const uint64_t size = 2 * heap.size + required;
  // The old address is saved as an integer because the old pointer may not be used once realloc
  // has released its block.
  const uintptr_t old_base = reinterpret_cast<uintptr_t>(heap.block);
  void* grown = storage_realloc(heap.block, size);
  if (grown == nullptr) storage_out_of_memory(oom::string_heap);
  heap.block = static_cast<uint8_t*>(grown);
  heap.size = size;
  for (uint32_t i = 0; i < heap.list.count; ++i) {
    StringDescriptor* s = heap.list.slots[i];
    if (s == dead_slot()) continue;
    s->data = heap.block + (reinterpret_cast<uintptr_t>(s->data) - old_base);
  }
}

}  // namespace

void string_heap_create(StringHeap& heap) {
  heap.size = string_heap_initial_size;
  heap.used = 0;
  heap.block = static_cast<uint8_t*>(storage_malloc(heap.size));
  if (heap.block == nullptr) storage_out_of_memory(oom::string_heap);
  string_list_create(heap.list, oom::heap_list);
}

void string_heap_destroy(StringHeap& heap) {
  string_list_destroy(heap.list);
  storage_free(heap.block);
  heap = StringHeap{};
}

void heap_compact(StringHeap& heap, uint64_t required) {
  slide_strings_down(heap);
  // With size 1048576, used 500000 and 1000 required, the sum is 1001032, so the block is kept.
  if (required + 2 * heap.used + string_heap_spare < heap.size) return;
  grow_block(heap, required);
}

void heap_trim_after_release(StringHeap& heap) {
  StringList& list = heap.list;
  while (list.count > 0 && list.slots[list.count - 1] == dead_slot()) --list.count;
  if (list.count == 0) {
    heap.used = 0;
    return;
  }
  const StringDescriptor* last = list.slots[list.count - 1];
  const uint64_t end = heap_offset(heap, last->data) + static_cast<uint64_t>(last->length);
  heap.used = end + string_heap_spare < heap.size ? end + string_heap_spare : heap.size;
}
