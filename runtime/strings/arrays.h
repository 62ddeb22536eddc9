#pragma once
// BASIC arrays: the ArrayDescriptor that generated code reads on every
// element access, the subscript check, rounding of floating-point subscripts
// and LBOUND/UBOUND.
#include <cstdint>

#include "runtime/strings/memory_locks.h"
#include "runtime/strings/string_descriptor.h"

// An ArrayDescriptor is a row of 64-bit words in the StaticArea, reached
// through a pointer to its first word:
//   0            address of the element storage
//   1, 3         reserved
//   2            flags (array_has_storage)
//   per dimension record k = 1..n, four words from 4 + 4(k - 1):
//                lower bound (signed), element count, element step, reserved
//   last         address of the array's MemoryLockRecord
// Records are stored last dimension first: dimension d of n is record
// n - d + 1.
using ArrayDescriptor = uint64_t;

namespace array_word {
inline constexpr uint32_t storage = 0;
inline constexpr uint32_t flags = 2;
constexpr uint32_t lower_bound(uint32_t record) { return 4 + 4 * (record - 1); }
constexpr uint32_t count(uint32_t record) { return 5 + 4 * (record - 1); }
constexpr uint32_t step(uint32_t record) { return 6 + 4 * (record - 1); }
constexpr uint32_t lock(uint32_t dimensions) { return 4 + 4 * dimensions; }
constexpr uint32_t total(uint32_t dimensions) { return lock(dimensions) + 1; }
}  // namespace array_word

// Flags: bit 0 means the array has storage (LBOUND and UBOUND need it).
inline constexpr uint64_t array_has_storage = 1;
// What DIM of a string array stores in the flags word.
inline constexpr uint64_t array_dim_flags = 3;

inline int64_t array_lower_bound(const ArrayDescriptor* a, uint32_t record) {
  return static_cast<int64_t>(a[array_word::lower_bound(record)]);
}
inline uint64_t array_count(const ArrayDescriptor* a, uint32_t record) {
  return a[array_word::count(record)];
}
inline StringDescriptor** array_string_elements(const ArrayDescriptor* a) {
  return reinterpret_cast<StringDescriptor**>(static_cast<uintptr_t>(a[array_word::storage]));
}
inline MemoryLockRecord* array_lock(const ArrayDescriptor* a, uint32_t dimensions) {
  return reinterpret_cast<MemoryLockRecord*>(static_cast<uintptr_t>(a[array_word::lock(dimensions)]));
}

// The offset when it is below count; otherwise error 9 and 0. A subscript
// below the lower bound wraps to a huge offset and fails the same test.
uint64_t rt_array_index_check(uint64_t offset, uint64_t count);

// Nearest integer, ties to even. Values from 2^63 up to below 2^64 come back
// as their unsigned 64-bit pattern. NaN, infinities and values that round
// outside -2^63 .. 2^64 - 1 give INT64_MIN (bit 63 alone), the pattern the
// x87 stores for an invalid conversion; as a subscript it always fails the
// index check.
int64_t rt_round_to_int64(const long double& x);

// Nearest 32-bit integer, ties to even. NaN, infinities and values that
// round outside the 32-bit range give INT32_MIN, the x87 invalid pattern.
int32_t rt_round_to_int32(float x);
int32_t rt_round_to_int32(double x);

// LBOUND and UBOUND of dimension d of an n-dimensional array: error 9 and 0
// when d is not 1..n or the array has no storage (or no descriptor).
int64_t rt_lbound(const ArrayDescriptor* a, int32_t d, int32_t n);
int64_t rt_ubound(const ArrayDescriptor* a, int32_t d, int32_t n);

// DIM of a one-dimensional string array with bounds lower TO upper: builds
// the descriptor, its lock record (kind 4), its storage and empty permanent
// element strings (the last first), all in the StaticArea, and stores the
// descriptor in *slot. Does nothing when *slot already holds one. Bounds
// with upper < lower raise error 9, and more elements than the StaticArea
// can hand out in one piece raise error 7; both leave *slot empty.
ArrayDescriptor* rt_dim_string_array(ArrayDescriptor** slot, int64_t lower, int64_t upper);
