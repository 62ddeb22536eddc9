/*
 * Supplies StringDescriptor records from zero-filled blocks and takes them back for reuse.
 * Released records go on a stack that is used up, last released first, before a new record is cut
 * from the current block. Blocks are freed only when the pool is destroyed, so records never move
 * while it grows. descriptor_pool_create must run before a release, because the stack grows by
 * doubling its capacity.
 */
#include "runtime/strings/descriptor_pool.h"

#include "runtime/strings/storage_allocation.h"

namespace {

void obtain_block(DescriptorPool& pool) {
  auto* block = static_cast<DescriptorBlock*>(storage_calloc(1, sizeof(DescriptorBlock)));
  if (block == nullptr) storage_out_of_memory(oom::descriptor_block);
  block->previous = pool.current;
  pool.current = block;
  pool.current_used = 0;
  ++pool.blocks_obtained;
}

void grow_free_stack(DescriptorPool& pool) {
  // Computed in 64 bits so that doubling cannot wrap before the test against the 32-bit limit.
  const uint64_t capacity = 2ull * pool.free_capacity;
  if (capacity > UINT32_MAX) storage_out_of_memory(oom::descriptor_stack);
  void* grown = storage_realloc(pool.free_stack, capacity * sizeof(StringDescriptor*));
  if (grown == nullptr) storage_out_of_memory(oom::descriptor_stack);
  pool.free_stack = static_cast<StringDescriptor**>(grown);
  pool.free_capacity = static_cast<uint32_t>(capacity);
}

}  // namespace

void descriptor_pool_create(DescriptorPool& pool) {
  pool = DescriptorPool{};
  pool.free_capacity = descriptor_stack_initial_capacity;
  pool.free_stack = static_cast<StringDescriptor**>(
      storage_malloc(pool.free_capacity * sizeof(StringDescriptor*)));
  if (pool.free_stack == nullptr) storage_out_of_memory(oom::descriptor_stack);
  obtain_block(pool);
}

void descriptor_pool_destroy(DescriptorPool& pool) {
  while (pool.current != nullptr) {
    // The link lives inside the block, so it is read before the block is freed.
    DescriptorBlock* previous = pool.current->previous;
    storage_free(pool.current);
    pool.current = previous;
  }
  storage_free(pool.free_stack);
  pool = DescriptorPool{};
}

StringDescriptor* descriptor_hand_out(DescriptorPool& pool) {
  if (pool.free_top != 0) {
    // A reused record still holds its old contents and is reset here; records from a block are
    // already zero.
    StringDescriptor* s = pool.free_stack[--pool.free_top];
    *s = StringDescriptor{};
    return s;
  }
  if (pool.current == nullptr || pool.current_used == descriptors_per_block) obtain_block(pool);
  return &pool.current->records[pool.current_used++];
}

// Release a record only once, or two later requests would receive the same one. Its string data is
// not touched here.
void descriptor_release(DescriptorPool& pool, StringDescriptor* s) {
  if (pool.free_top == pool.free_capacity) grow_free_stack(pool);
  pool.free_stack[pool.free_top++] = s;
}
