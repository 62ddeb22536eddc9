/*
 * Rounds floating-point subscripts, checks them, answers LBOUND and UBOUND, and builds
 * one-dimensional string arrays. rt_dim_string_array fills the descriptor word by word, and the
 * bound queries read those words back through bound_record, which turns a dimension number into a
 * record number. Failed checks, bound queries and DIMs raise an error and still return 0 or null,
 * while the rounding functions raise none and return the lowest integer.
 */
#include "runtime/strings/arrays.h"

#include <climits>
#include <cmath>

#include "runtime/core/errors.h"
#include "runtime/strings/string_storage.h"

namespace {

constexpr int32_t subscript_out_of_range = 9;
constexpr int32_t out_of_memory = 7;
// Element storage is taken from the StaticArea, whose requests are 32-bit.
constexpr uint64_t max_string_elements = UINT32_MAX / sizeof(StringDescriptor*);
constexpr long double two_to_63 = 9223372036854775808.0L;
constexpr long double largest_int64 = 9223372036854775807.0L;

// Valid record number for dimension d of n, or 0 when LBOUND/UBOUND must fail.
uint32_t bound_record(const ArrayDescriptor* a, int32_t d, int32_t n) {
  if (a == nullptr || d < 1 || d > n || (a[array_word::flags] & array_has_storage) == 0) {
    rt_error(subscript_out_of_range);
    return 0;
  }
  // With n = 3, dimension 1 is record 3 and dimension 3 is record 1. A valid record is at least 1,
  // which leaves 0 free to mean failure.
  return static_cast<uint32_t>(n - d + 1);
}

template <typename Real>
int32_t round_to_int32(Real x) {
  // Both limits are powers of two, exact in float and double alike.
  constexpr Real lowest = -2147483648.0;
  constexpr Real past_highest = 2147483648.0;
  // The range is tested after rounding: the double 2147483647.5 rounds to 2147483648 and fails,
  // although it started below the limit.
  const Real rounded = std::nearbyint(x);
  if (!(rounded >= lowest && rounded < past_highest)) return INT32_MIN;  // NaN fails too
  return static_cast<int32_t>(rounded);
}

}  // namespace

uint64_t rt_array_index_check(uint64_t offset, uint64_t count) {
  if (offset < count) return offset;
  rt_error(subscript_out_of_range);
  return 0;
}

int64_t rt_round_to_int64(const long double& x) {
  if (std::isnan(x)) return INT64_MIN;
  long double value = x;
  bool top_bit = false;
  // llrint covers only the signed range, so larger values are moved down by 2^63 and bit 63 is put
  // back at the end: 2^63 + 5 is rounded as 5 and returned as 0x8000000000000005.
  if (value > largest_int64) {
    value -= two_to_63;
    top_bit = true;
  }
  // Still 2^63 or more: x was 2^64 or more. Below -2^63 nothing rounds in.
  if (value >= two_to_63 || value < -two_to_63) return INT64_MIN;
  const long long rounded = std::llrint(value);
  if (!top_bit) return rounded;
  return static_cast<int64_t>(static_cast<uint64_t>(rounded) | (uint64_t{1} << 63));
}

int32_t rt_round_to_int32(float x) { return round_to_int32(x); }
int32_t rt_round_to_int32(double x) { return round_to_int32(x); }

int64_t rt_lbound(const ArrayDescriptor* a, int32_t d, int32_t n) {
  const uint32_t record = bound_record(a, d, n);
  return record ? array_lower_bound(a, record) : 0;
}

int64_t rt_ubound(const ArrayDescriptor* a, int32_t d, int32_t n) {
  const uint32_t record = bound_record(a, d, n);
  if (record == 0) return 0;
  // The count includes both ends: lower bound 5 with 3 elements gives 5 + 3 - 1 = 7.
  return array_lower_bound(a, record) + static_cast<int64_t>(array_count(a, record)) - 1;
}

ArrayDescriptor* rt_dim_string_array(ArrayDescriptor** slot, int64_t lower, int64_t upper) {
  if (*slot != nullptr) return *slot;
  if (upper < lower) {
    rt_error(subscript_out_of_range);
    return nullptr;
  }
  // Unsigned subtraction holds even the widest bounds. The limit is tested before adding 1,
  // because a span of 2^64 - 1 would wrap to a count of 0.
  const uint64_t span = static_cast<uint64_t>(upper) - static_cast<uint64_t>(lower);
  if (span >= max_string_elements) {
    rt_error(out_of_memory);
    return nullptr;
  }
  const uint64_t count = span + 1;

  auto* a = static_cast<ArrayDescriptor*>(rt_static_alloc(array_word::total(1) * 8));
  for (uint32_t i = 0; i < array_word::total(1); ++i) a[i] = 0;
  MemoryLockRecord* lock = rt_lock_new();
  lock->lock_kind = lock_kind_array;
  a[array_word::lock(1)] = reinterpret_cast<uintptr_t>(lock);
  a[array_word::lower_bound(1)] = static_cast<uint64_t>(lower);
  a[array_word::count(1)] = count;
  a[array_word::step(1)] = 1;

  auto** elements = static_cast<StringDescriptor**>(
      rt_static_alloc(static_cast<uint32_t>(count * sizeof(StringDescriptor*))));
  a[array_word::storage] = reinterpret_cast<uintptr_t>(elements);
  for (uint64_t i = count; i-- > 0;) elements[i] = rt_string_new(0, false);
  // The flags and *slot are written last, so the slot receives the descriptor only when every
  // element has its string.
  a[array_word::flags] = array_dim_flags;
  *slot = a;
  return a;
}
