/*
 * Joins the descriptor pool, string heap, low-memory area, temporaries list and static area into
 * one set of string operations. Creating a string makes room in its area if needed, takes a
 * descriptor, points it at the bytes and lists it; release reads the descriptor's flags to learn
 * what has to be given back. Temporaries pile up until rt_temp_cleanup cuts their list back to a
 * saved base. All of it shares one StringStorage.
 */
#include "runtime/strings/string_storage.h"

#include <cstring>

#include "runtime/strings/storage_allocation.h"
#include "runtime/strings/string_storage_state.h"

StringStorage string_storage;
StringDescriptor* empty_string = nullptr;
StringDescriptor* single_space = nullptr;

namespace {

void create_tables(StringStorage& st) {
  descriptor_pool_create(st.descriptors);
  string_heap_create(st.heap);
  low_memory_area_create(st.low_memory);
  temp_list_create(st.temps);
  static_area_create(st.statics);
  st.tables_ready = true;
}

// Gives up the bytes of a string in the low-memory area. Only a last slot
// shortens the list; the bytes come back at the next compaction.
void release_low_memory_slot(LowMemoryStringArea& area, const StringDescriptor* s) {
  area.list.slots[s->list_index] = dead_slot();
  if (s->list_index == area.list.count - 1) --area.list.count;
}

void release_heap_slot(StringHeap& heap, const StringDescriptor* s) {
  heap.list.slots[s->list_index] = dead_slot();
  heap_trim_after_release(heap);
}

}  // namespace

StringStorage& storage() {
  if (!string_storage.tables_ready) create_tables(string_storage);
  return string_storage;
}

StringDescriptor* rt_string_new(uint32_t length, bool temporary) {
  StringStorage& st = storage();
  StringHeap& heap = st.heap;
  const uint64_t needed = static_cast<uint64_t>(length) + string_heap_spare;
  // Compaction comes before the block and the used count are read below, since it may change both.
  // The 64-bit sum keeps a length near 4 GiB from wrapping.
  if (heap.used + needed > heap.size) heap_compact(heap, needed);
  StringDescriptor* s = descriptor_hand_out(st.descriptors);
  s->length = static_cast<int32_t>(length);
  s->data = heap.block + heap.used;
  heap.used += needed;
  string_list_append(heap.list, s);
  if (temporary) temp_list_add(st.temps, s);
  return s;
}

StringDescriptor* rt_string_literal(const void* text, int32_t length) {
  StringStorage& st = storage();
  StringDescriptor* s = descriptor_hand_out(st.descriptors);
  // Program text: the read_only flag tells every writer to copy instead.
  s->data = static_cast<uint8_t*>(const_cast<void*>(text));
  s->length = length;
  s->read_only = 1;
  temp_list_add(st.temps, s);
  return s;
}

StringDescriptor* rt_string_from_text(const char* text) {
  // Null text becomes an empty string whose data pointer is null.
  return rt_string_literal(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

// The flags and slot numbers are read from the descriptor, so descriptor_release has to come last.
// A temp_index of 0 means not listed, as slot 0 is never handed out.
void rt_string_free(StringDescriptor* s) {
  StringStorage& st = storage();
  // A FIELD-bound string would be detached from its record buffer first;
  // this program binds none.
  if (s->temp_index != 0) temp_list_forget(st.temps, s);
  if (s->fixed || s->read_only) {
    // The bytes are the caller's or program text.
  } else if (s->in_low_memory) {
    release_low_memory_slot(st.low_memory, s);
  } else {
    release_heap_slot(st.heap, s);
  }
  descriptor_release(st.descriptors, s);
}

StringDescriptor* rt_string_make_temporary(StringDescriptor* s) {
  // Listing a string twice would release it twice.
  if (s->temp_index == 0) temp_list_add(storage().temps, s);
  return s;
}

int64_t rt_temp_cleanup(uint32_t base, int64_t value) {
  TempStringList& temps = storage().temps;
  // Slot 0 is never a temporary; a base below 1 would empty it.
  if (base < 1) base = 1;
  // The count drops before the free, and temp_list_forget may lower it further over dead slots,
  // even below the base, hence > and not !=. With base 3 and count 6, slots 5, 4 and 3 are
  // released in that order.
  while (temps.count > base) {
    --temps.count;
    StringDescriptor* s = temps.entries[temps.count];
    if (s != dead_slot()) rt_string_free(s);
  }
  return value;
}

StringDescriptor* rt_string_new_low_memory(uint32_t length, bool temporary) {
  StringStorage& st = storage();
  LowMemoryStringArea& area = st.low_memory;
  // A string that ends exactly at top still fits. Compaction may change the used offset, so the
  // data pointer is set after it.
  if (area.used + length > area.top) low_memory_compact(area, length);
  StringDescriptor* s = descriptor_hand_out(st.descriptors);
  s->length = static_cast<int32_t>(length);
  s->data = data_block_start() + area.used;
  s->in_low_memory = 1;
  area.used += length;
  string_list_append(area.list, s);
  if (temporary)
    temp_list_add(st.temps, s);
  else
    low_memory_attach_record(area, s, oom::low_memory_record);
  return s;
}

// The fixed flag makes rt_string_free leave the bytes alone. A record is attached only for a
// lasting string inside the data block.
StringDescriptor* rt_string_new_fixed(void* address, int32_t length, bool temporary) {
  StringStorage& st = storage();
  StringDescriptor* s = descriptor_hand_out(st.descriptors);
  s->data = static_cast<uint8_t*>(address);
  s->length = length;
  s->fixed = 1;
  if (temporary)
    temp_list_add(st.temps, s);
  else if (inside_data_block(address))
    low_memory_attach_record(st.low_memory, s, oom::fixed_record);
  return s;
}

void* rt_static_alloc(uint32_t bytes) { return static_area_alloc(storage().statics, bytes); }

void rt_static_release(void* saved) { static_area_release(storage().statics, saved); }

uint32_t temp_count() { return storage().temps.count; }
void* static_next() { return storage().statics.next; }
uint32_t data_block_top() { return storage().low_memory.top; }
void set_data_block_top(uint32_t top) { storage().low_memory.top = top; }

void string_storage_startup() {
  StringStorage& st = storage();
  if (st.started) return;
  LowMemoryStringArea& area = st.low_memory;
  // Top comes down before the first string is made here, so the room check keeps both constants
  // out of the reserved bytes.
  area.top -= data_block_reserved_top;
  std::memset(data_block_start() + area.top, 0, data_block_reserved_top);
  // Neither constant is listed as temporary, so no clean-up releases them. The empty string adds 0
  // to the used offset, so the space's byte begins at the same offset.
  empty_string = rt_string_new_low_memory(0, false);
  single_space = rt_string_new_low_memory(1, false);
  single_space->data[0] = ' ';
  st.started = true;
}

void string_storage_reset_for_tests() {
  // Taken directly, not through storage(), which would create tables just to destroy them.
  StringStorage& st = string_storage;
  if (st.tables_ready) {
    descriptor_pool_destroy(st.descriptors);
    string_heap_destroy(st.heap);
    low_memory_area_destroy(st.low_memory);
    temp_list_destroy(st.temps);
    static_area_destroy(st.statics);
  }
  st = StringStorage{};
  empty_string = nullptr;
  single_space = nullptr;
  // Zeroing has to precede start-up, which writes the space character into this block. The fresh
  // record above has both flags false, so start-up builds the tables again.
  std::memset(data_block_start(), 0, mem::data_block_size);
  string_storage_startup();
}

// These views go through storage() too, so even a first read creates the tables.
uint64_t string_heap_size() { return storage().heap.size; }
uint64_t string_heap_used() { return storage().heap.used; }
const uint8_t* string_heap_start() { return storage().heap.block; }
uint32_t string_heap_list_count() { return storage().heap.list.count; }
uint32_t string_heap_list_capacity() { return storage().heap.list.capacity; }
uint32_t string_heap_live_count() { return string_list_live_count(storage().heap.list); }
uint64_t low_memory_string_used() { return storage().low_memory.used; }
uint32_t low_memory_list_count() { return storage().low_memory.list.count; }
uint32_t temp_list_capacity() { return storage().temps.capacity; }
uint64_t descriptor_blocks_obtained() { return storage().descriptors.blocks_obtained; }
void* static_base() { return storage().statics.base; }
void* static_limit() { return storage().statics.limit; }
