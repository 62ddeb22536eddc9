#pragma once
// ObjectList: fixed-size records under stable 1-based indexes. Records never
// move; a removed record's slot and index go to the next addition. The
// thread-safe variant lets one thread add and another remove while any
// thread reads through list_get without a lock.
#include <atomic>
#include <cstdint>
#include <mutex>

inline constexpr uint32_t object_list_max_blocks = 63;

// Each slot is the caller's record (padded to 8 bytes) followed by a 64-bit
// trailer: the record's index while live, 0 while free.
struct ObjectList {
  uint64_t record_size;           // the caller's record, rounded up to 8 bytes
  uint64_t slot_size;             // record_size + 8
  uint8_t* current_block;         // the block new slots are taken from
  int64_t block_used;             // slots taken from the current block
  int64_t block_capacity;         // usable slots in it (its slot 0 is never used)
  int64_t* free_stack;            // removed indexes, entries 1 to free_top
  int64_t* retired_free_stack;    // the free stack replaced by the last growth
  // Written under remove_lock; list_add peeks at it before taking that lock.
  std::atomic<int64_t> free_top;
  int64_t free_capacity;          // the free stack holds free_capacity + 1 entries
  uint8_t* blocks[object_list_max_blocks];  // every block, in order; 0 is a placeholder
  uint64_t block_count;
  // index -> slot address, entries 1 to last_index. Replaced by a bigger copy
  // when full; readers without a lock load it once per read.
  std::atomic<uint8_t**> index_table;
  uint8_t** retired_index_table;  // the table replaced by the last growth
  // Tables replaced before that one. A lock-free reader may still hold any
  // replaced table, so none is freed before the list is destroyed; there are
  // at most 63 (one per doubling), taking less memory than the current one.
  uint8_t** older_index_tables[64];
  uint32_t older_index_table_count;
  // Highest index handed out. Written by list_add only after the index's
  // table entry and trailer are in place, so a reader never sees an index
  // without its slot.
  std::atomic<int64_t> last_index;
  int64_t index_capacity;         // the table holds index_capacity + 1 entries
  std::mutex* add_lock;           // serialises additions; null when not thread-safe
  std::mutex* remove_lock;        // serialises removals and reuse of removed slots
};

ObjectList* list_new(uint64_t record_size);
ObjectList* list_new_threadsafe(uint64_t record_size);

// The index (1 or more) of a record whose bytes are all zero. When no block
// can be obtained, shows two "Alert" boxes (the text, then slot_size) and
// ends the program with critical error 517.
int64_t list_add(ObjectList* list);
// -1 when a live record was removed; 0 when the index is out of range or free.
int64_t list_remove(ObjectList* list, int64_t index);
// The record, or null when the index is out of range or free. Takes no lock.
void* list_get(ObjectList* list, int64_t index);
// The index in the trailer of the record at `record` (0 when it is free).
int64_t list_get_index(ObjectList* list, const void* record);

// Frees the list and everything it holds. No other thread may use it then.
void list_destroy(ObjectList* list);
