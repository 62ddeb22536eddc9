/*
 * Maps indexes to records through a table of slot addresses, so growth adds a block or replaces
 * the table while records stay put. list_add first reuses the last removed index and otherwise
 * takes a fresh slot; list_remove pushes the index and clears the slot's trailer. Additions hold
 * add_lock, and work on the free stack's entries holds remove_lock, which list_add takes after
 * add_lock. Readers hold neither: list_get relies on acquire loads that match release stores to
 * last_index, the table pointer and the trailer, each made after the data it announces.
 */
#include "runtime/strings/object_list.h"

#include <cstring>
#include <new>
#include <string>

#include "runtime/core/alerts.h"
#include "runtime/strings/storage_allocation.h"

namespace {

// Takes a list's lock when it has one.
class ListLock {
 public:
  explicit ListLock(std::mutex* mutex) : mutex_(mutex) {
    if (mutex_) mutex_->lock();
  }
  ~ListLock() {
    if (mutex_) mutex_->unlock();
  }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  std::mutex* mutex_;
};

std::atomic_ref<uint64_t> trailer_of(const ObjectList* list, const void* record) {
  auto* bytes = static_cast<uint8_t*>(const_cast<void*>(record));
  // The trailer sits right after the padded record, so `record` has to be the start of a slot;
  // rounding the record size to 8 keeps the trailer aligned for atomic access.
  return std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(bytes + list->record_size));
}

[[noreturn]] void allocation_failed(const ObjectList* list) {
  show_alert("list_add: failed to allocate new buffer, structure size:");
  show_alert_number(static_cast<int>(list->slot_size));
  storage_out_of_memory(oom::object_list);
}

// bytes = count x size, or 0 when that does not fit in 64 bits.
uint64_t checked_bytes(uint64_t count, uint64_t size) {
  // Dividing the limit finds the overflow before the multiplication can wrap; callers treat 0 as a
  // failed allocation.
  if (size != 0 && count > UINT64_MAX / size) return 0;
  return count * size;
}

// A new zero-filled block of 2 x capacity + 2 slots becomes the current one.
void obtain_block(ObjectList* list) {
  if (list->block_count == object_list_max_blocks) allocation_failed(list);
  // Capacities run 1, 3, 7 for blocks of 2, 4, 8 slots; the extra one is the unused slot 0.
  const uint64_t slots = 2 * static_cast<uint64_t>(list->block_capacity) + 2;
  const uint64_t bytes = checked_bytes(slots, list->slot_size);
  void* block = bytes ? storage_calloc(1, bytes) : nullptr;
  if (block == nullptr) allocation_failed(list);
  list->current_block = static_cast<uint8_t*>(block);
  list->block_capacity = 2 * list->block_capacity + 1;
  list->block_used = 0;
  list->blocks[list->block_count++] = list->current_block;
}

// Replaces the index table by a copy with room for 2 x capacity + 1 indexes.
void grow_index_table(ObjectList* list) {
  const uint64_t entries = 2 * static_cast<uint64_t>(list->index_capacity) + 2;
  const uint64_t bytes = checked_bytes(entries, sizeof(uint8_t*));
  void* memory = bytes ? storage_malloc(bytes) : nullptr;
  if (memory == nullptr) allocation_failed(list);
  auto* table = static_cast<uint8_t**>(memory);
  uint8_t** old = list->index_table.load(std::memory_order_relaxed);
  // Entry 0 is unused but copied too, hence the extra one. The copy is complete before the release
  // store below, so a reader that loads the new table finds every earlier index in it.
  std::memcpy(table, old, (static_cast<uint64_t>(list->index_capacity) + 1) * sizeof(uint8_t*));
  if (list->retired_index_table != nullptr)
    list->older_index_tables[list->older_index_table_count++] = list->retired_index_table;
  list->retired_index_table = old;
  list->index_table.store(table, std::memory_order_release);
  list->index_capacity = static_cast<int64_t>(entries) - 1;
}

// Under remove_lock: the free stack gets room for 2 x capacity + 1 indexes.
void grow_free_stack(ObjectList* list) {
  const uint64_t entries = 2 * static_cast<uint64_t>(list->free_capacity) + 2;
  const uint64_t bytes = checked_bytes(entries, sizeof(int64_t));
  void* memory = bytes ? storage_malloc(bytes) : nullptr;
  if (memory == nullptr) storage_out_of_memory(oom::object_list);
  auto* stack = static_cast<int64_t*>(memory);
  const int64_t top = list->free_top.load(std::memory_order_relaxed);
  std::memcpy(stack, list->free_stack, (static_cast<uint64_t>(top) + 1) * sizeof(int64_t));
  // Stack entries are read only under remove_lock, so, unlike an index table, the stack retired by
  // the previous growth can be freed here.
  storage_free(list->retired_free_stack);
  list->retired_free_stack = list->free_stack;
  list->free_stack = stack;
  list->free_capacity = static_cast<int64_t>(entries) - 1;
}

// Under remove_lock: the most recently removed index gets a zeroed record.
int64_t reuse_removed(ObjectList* list) {
  const int64_t top = list->free_top.load(std::memory_order_relaxed);
  const int64_t index = list->free_stack[top];
  list->free_top.store(top - 1, std::memory_order_relaxed);
  uint8_t* slot = list->index_table.load(std::memory_order_acquire)[index];
  // The clear stops short of the trailer, which stays 0 until the store below; a reader that sees
  // the index there also sees the zeroed bytes, not the removed record's.
  std::memset(slot, 0, list->record_size);
  trailer_of(list, slot).store(static_cast<uint64_t>(index), std::memory_order_release);
  return index;
}

// Under add_lock: a slot that has never been used, with the next index.
int64_t add_fresh(ObjectList* list) {
  if (list->block_used + 1 > list->block_capacity) obtain_block(list);
  const int64_t index = list->last_index.load(std::memory_order_relaxed) + 1;
  ++list->block_used;
  // block_used was raised first, so slots start at 1: with 24-byte slots a block's first record
  // lies at offset 24.
  uint8_t* slot = list->current_block + static_cast<uint64_t>(list->block_used) * list->slot_size;
  trailer_of(list, slot).store(static_cast<uint64_t>(index), std::memory_order_relaxed);
  if (index > list->index_capacity) grow_index_table(list);
  list->index_table.load(std::memory_order_relaxed)[index] = slot;
  list->last_index.store(index, std::memory_order_release);  // publishes the slot
  return index;
}

// An 8-byte zeroed allocation: the starting placeholder block, stack and table.
template <typename T>
T* one_entry() {
  void* memory = storage_calloc(1, 8);
  if (memory == nullptr) storage_out_of_memory(oom::object_list);
  return static_cast<T*>(memory);
}

}  // namespace

ObjectList* list_new(uint64_t record_size) {
  auto* list = new (std::nothrow) ObjectList{};
  if (list == nullptr) storage_out_of_memory(oom::object_list);
  // Rounds up to a multiple of 8: 13 becomes 16 and 16 stays 16, giving slots of 24 bytes.
  list->record_size = (record_size + 7) & ~uint64_t{7};
  list->slot_size = list->record_size + 8;
  list->blocks[0] = one_entry<uint8_t>();
  list->current_block = list->blocks[0];
  list->block_count = 1;
  list->free_stack = one_entry<int64_t>();
  list->index_table.store(one_entry<uint8_t*>(), std::memory_order_relaxed);
  return list;
}

ObjectList* list_new_threadsafe(uint64_t record_size) {
  ObjectList* list = list_new(record_size);
  list->add_lock = new (std::nothrow) std::mutex;
  list->remove_lock = new (std::nothrow) std::mutex;
  if (list->add_lock == nullptr || list->remove_lock == nullptr)
    storage_out_of_memory(oom::object_list);
  return list;
}

int64_t list_add(ObjectList* list) {
  ListLock adding(list->add_lock);
  // Only additions pop the free stack and they are serialised, so a
  // non-empty stack seen here is still non-empty under remove_lock.
  if (list->free_top.load(std::memory_order_relaxed) != 0) {
    // The locks nest in this order only; list_remove takes remove_lock alone, so the two cannot
    // wait for each other in a circle.
    ListLock removing(list->remove_lock);
    return reuse_removed(list);
  }
  return add_fresh(list);
}

int64_t list_remove(ObjectList* list, int64_t index) {
  ListLock removing(list->remove_lock);
  if (index < 1 || index > list->last_index.load(std::memory_order_acquire)) return 0;
  uint8_t* slot = list->index_table.load(std::memory_order_acquire)[index];
  auto trailer = trailer_of(list, slot);
  // Without this test a second removal would push the index twice, and two later additions would
  // share one record.
  if (trailer.load(std::memory_order_relaxed) == 0) return 0;
  const int64_t top = list->free_top.load(std::memory_order_relaxed);
  if (top + 1 > list->free_capacity) grow_free_stack(list);
  list->free_stack[top + 1] = index;
  // An addition may see the new top at once, but it has to wait for remove_lock, so it cannot
  // reuse the slot before the trailer is cleared below.
  list->free_top.store(top + 1, std::memory_order_relaxed);
  trailer.store(0, std::memory_order_release);
  return -1;
}

void* list_get(ObjectList* list, int64_t index) {
  // Acquiring last_index makes the table entry and the fresh slot's trailer visible, so the table
  // loaded next holds this index.
  if (index < 1 || index > list->last_index.load(std::memory_order_acquire)) return nullptr;
  uint8_t* slot = list->index_table.load(std::memory_order_acquire)[index];
  if (trailer_of(list, slot).load(std::memory_order_acquire) == 0) return nullptr;
  return slot;
}

int64_t list_get_index(ObjectList* list, const void* record) {
  return static_cast<int64_t>(trailer_of(list, record).load(std::memory_order_acquire));
}

void list_destroy(ObjectList* list) {
  if (list == nullptr) return;
  // Starts at 0 because the placeholder was allocated too.
  for (uint64_t i = 0; i < list->block_count; ++i) storage_free(list->blocks[i]);
  storage_free(list->free_stack);
  storage_free(list->retired_free_stack);
  storage_free(list->index_table.load(std::memory_order_relaxed));
  storage_free(list->retired_index_table);
  for (uint32_t i = 0; i < list->older_index_table_count; ++i)
    storage_free(list->older_index_tables[i]);
  delete list->add_lock;
  delete list->remove_lock;
  delete list;
}
