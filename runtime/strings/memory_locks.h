#pragma once
// MemoryLockRecords: one per array and per procedure scope, each with a
// unique id. Records come from blocks of 10,000 that are never returned,
// and released records are reused last released first. Program thread only.
#include <cstdint>

struct MemoryLockRecord {
  uint64_t lock_id;    // unique number given at hand-out; 0 once released
  int32_t lock_kind;   // lock_kind_* below
  void* lock_block;    // the block a kind-1 record owns, freed on release
};

inline constexpr int32_t lock_kind_owns_block = 1;
inline constexpr int32_t lock_kind_scope = 3;  // the main module or one SUB/FUNCTION call
inline constexpr int32_t lock_kind_array = 4;

inline constexpr uint64_t first_lock_id = uint64_t{1} << 30;

// A record with a new id, kind 0 and no block; the caller sets the kind.
MemoryLockRecord* rt_lock_new();
// Gives the record back; a kind-1 record's block is freed. A record already
// released is left alone.
void rt_lock_release(MemoryLockRecord* record);

// Tests: frees every block and starts the ids again from the first.
void memory_locks_reset_for_tests();
