#pragma once
// Memory for string storage, array lock records and object lists. Every
// block these subsystems own comes through here, so tests can make
// allocations fail and watch the critical error that follows.
#include <cstddef>
#include <cstdint>

// Out-of-memory numbers of the subsystems that allocate through here. Each
// failing allocation has its own number so the critical box tells which one
// it was.
namespace oom {
inline constexpr int32_t static_area = 504;        // a new StaticArea block
inline constexpr int32_t descriptor_block = 505;   // a new block of string descriptors
inline constexpr int32_t descriptor_stack = 508;   // the descriptor free stack
inline constexpr int32_t low_memory_list = 509;    // the low-memory string list
inline constexpr int32_t heap_list = 510;          // the heap string list
inline constexpr int32_t temp_list = 511;          // the TempStringList
inline constexpr int32_t string_heap = 512;        // the StringHeap
inline constexpr int32_t low_memory_area = 513;    // low-memory area full after compaction
inline constexpr int32_t low_memory_record = 514;  // no room for a low-memory string record
inline constexpr int32_t fixed_record = 515;       // no room for a fixed string's record
inline constexpr int32_t lock_records = 516;       // lock-record block or free stack
inline constexpr int32_t object_list = 517;        // an object list's block, table or stack
}  // namespace oom

// malloc, calloc and realloc that fail on request. Null on failure; a
// failed realloc leaves the old block as it was.
void* storage_malloc(std::size_t bytes);
void* storage_calloc(std::size_t count, std::size_t size);
void* storage_realloc(void* block, std::size_t bytes);
void storage_free(void* block);

// Raises critical error `code` (which ends the process) and never returns.
[[noreturn]] void storage_out_of_memory(int32_t code);

// Tests: the next `successes` allocations succeed and every one after them
// fails; a negative count makes all succeed again.
void storage_fail_allocations_after(int64_t successes);
