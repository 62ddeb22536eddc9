#pragma once
// The StringHeap: one growable block holding the bytes of every ordinary
// string, filled by a bump offset and tidied by compaction.
#include <cstdint>

#include "runtime/strings/string_list.h"

inline constexpr uint64_t string_heap_initial_size = 1048576;
// Spare bytes left after each new string, so it can grow a little in place;
// also the largest gap compaction leaves where it is.
inline constexpr uint64_t string_heap_spare = 32;

struct StringHeap {
  uint8_t* block = nullptr;
  uint64_t size = 0;  // bytes in `block`
  uint64_t used = 0;  // heap_used: offset of the first free byte
  StringList list;    // live heap strings in the order of their bytes
};

void string_heap_create(StringHeap& heap);
void string_heap_destroy(StringHeap& heap);

// Slides live strings down over gaps of more than 32 bytes; then, unless
// `required` more bytes leave the heap at most about half full, grows the
// block to 2 x size + required and moves every live string's data with it.
void heap_compact(StringHeap& heap, uint64_t required);

// Sets heap_used after the heap list has lost its last slots: 32 bytes past
// the end of the last live string (at most the heap size), or 0 when none.
void heap_trim_after_release(StringHeap& heap);

inline uint64_t heap_offset(const StringHeap& heap, const uint8_t* p) {
  return static_cast<uint64_t>(p - heap.block);
}
