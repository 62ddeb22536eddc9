/*
 * Keeps a growable array of descriptors in which each live string records its own slot number.
 * Appending fills the next slot and, once the array is full, packs it first; that renumbers the
 * strings and may move the array, so slot numbers and slot pointers held across an append can go
 * stale.
 */
#include "runtime/strings/string_list.h"

#include "runtime/strings/storage_allocation.h"

void string_list_create(StringList& list, int32_t grow_error) {
  list.grow_error = grow_error;
  list.capacity = string_list_initial_capacity;
  list.count = 0;
  list.slots = static_cast<StringDescriptor**>(
      storage_calloc(list.capacity + 1u, sizeof(StringDescriptor*)));
  if (list.slots == nullptr) storage_out_of_memory(grow_error);
}

void string_list_destroy(StringList& list) {
  storage_free(list.slots);
  list = StringList{};
}

void string_list_pack(StringList& list) {
  uint32_t live = 0;
  for (uint32_t i = 0; i < list.count; ++i) {
    StringDescriptor* s = list.slots[i];
    if (s == dead_slot()) continue;
    list.slots[live] = s;
    s->list_index = live;
    ++live;
  }
  list.count = live;
  // At capacity 65535, 32767 live entries keep the array as it is, while 32768 double it to
  // 131070.
  if (2ull * live < list.capacity) return;

  const uint64_t capacity = 2ull * list.capacity;
  if (capacity >= UINT32_MAX) storage_out_of_memory(list.grow_error);
  void* grown = storage_realloc(list.slots, (capacity + 1) * sizeof(StringDescriptor*));
  if (grown == nullptr) storage_out_of_memory(list.grow_error);
  list.slots = static_cast<StringDescriptor**>(grown);
  list.capacity = static_cast<uint32_t>(capacity);
}

void string_list_append(StringList& list, StringDescriptor* s) {
  // The array has capacity + 1 entries, so a count equal to capacity still leaves one slot.
  if (list.count > list.capacity) string_list_pack(list);
  list.slots[list.count] = s;
  s->list_index = list.count;
  ++list.count;
}

uint32_t string_list_live_count(const StringList& list) {
  uint32_t live = 0;
  for (uint32_t i = 0; i < list.count; ++i)
    if (list.slots[i] != dead_slot()) ++live;
  return live;
}
