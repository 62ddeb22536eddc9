/*
 * Hands out lock records from one pool shared by the whole program, taking the top of the free
 * stack before carving a never-used record from the newest block. Each hand-out gets the next id,
 * even for a reused record, so an id saved from an earlier owner no longer matches. A zero id
 * marks a record as released, which is how rt_lock_release recognises a repeated call as long as
 * the record has not been reused.
 */
#include "runtime/strings/memory_locks.h"

#include "runtime/strings/storage_allocation.h"

namespace {

inline constexpr uint32_t records_per_block = 10000;
inline constexpr uint32_t free_stack_initial_capacity = 1000;

struct LockRecordBlock {
  LockRecordBlock* previous;  // the block obtained before this one, or null
  MemoryLockRecord records[records_per_block];
};

struct MemoryLockPool {
  LockRecordBlock* current = nullptr;       // records are carved from the newest block
  // Starts as if a block were full, so the first carve obtains one instead of indexing a null
  // `current`.
  uint32_t current_used = records_per_block;
  MemoryLockRecord** free_stack = nullptr;  // released records, entries 0 to free_top - 1
  uint32_t free_top = 0;
  uint32_t free_capacity = 0;
  uint64_t last_id = first_lock_id - 1;     // the id most recently handed out
};

MemoryLockPool lock_pool;

MemoryLockRecord* carve_record(MemoryLockPool& pool) {
  if (pool.current_used == records_per_block) {
    auto* block = static_cast<LockRecordBlock*>(storage_calloc(1, sizeof(LockRecordBlock)));
    if (block == nullptr) storage_out_of_memory(oom::lock_records);
    block->previous = pool.current;
    pool.current = block;
    pool.current_used = 0;
  }
  return &pool.current->records[pool.current_used++];
}

void push_free(MemoryLockPool& pool, MemoryLockRecord* record) {
  if (pool.free_top == pool.free_capacity) {
    // Capacity goes from 0 to 1000, then 2000, 4000 and so on; doubling in 64 bits lets the check
    // below see a value that no longer fits the 32-bit field.
    const uint64_t capacity = pool.free_capacity ? 2ull * pool.free_capacity : free_stack_initial_capacity;
    if (capacity > UINT32_MAX) storage_out_of_memory(oom::lock_records);
    void* grown = storage_realloc(pool.free_stack, capacity * sizeof(MemoryLockRecord*));
    if (grown == nullptr) storage_out_of_memory(oom::lock_records);
    pool.free_stack = static_cast<MemoryLockRecord**>(grown);
    pool.free_capacity = static_cast<uint32_t>(capacity);
  }
  pool.free_stack[pool.free_top++] = record;
}

}  // namespace

MemoryLockRecord* rt_lock_new() {
  MemoryLockPool& pool = lock_pool;
  MemoryLockRecord* record =
      pool.free_top != 0 ? pool.free_stack[--pool.free_top] : carve_record(pool);
  // A reused record must not carry its last owner's kind or freed block.
  record->lock_kind = 0;
  record->lock_block = nullptr;
  record->lock_id = ++pool.last_id;
  return record;
}

void rt_lock_release(MemoryLockRecord* record) {
  // A second release would hand the record to two owners.
  if (record == nullptr || record->lock_id == 0) return;
  record->lock_id = 0;
  if (record->lock_kind == lock_kind_owns_block) {
    storage_free(record->lock_block);
    record->lock_block = nullptr;
  }
  push_free(lock_pool, record);
}

void memory_locks_reset_for_tests() {
  MemoryLockPool& pool = lock_pool;
  while (pool.current != nullptr) {
    // The link sits inside the block, so it is read before the block is freed.
    LockRecordBlock* previous = pool.current->previous;
    storage_free(pool.current);
    pool.current = previous;
  }
  storage_free(pool.free_stack);
  pool = MemoryLockPool{};
}
