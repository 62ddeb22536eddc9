// INSTR, ASC, LEN and the comparison operators. None of them releases an
// argument: a comparison's operands go at the statement's clean-up.
#include <algorithm>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/shared_flags.h"
#include "runtime/strings/string_functions.h"

namespace {

constexpr int error_illegal_function_call = 5;
// All bits are set, so a bitwise NOT of true gives false.
constexpr int32_t basic_true = -1;
constexpr int32_t basic_false = 0;

int32_t truth(bool value) { return value ? basic_true : basic_false; }

// Negative when a sorts before b, positive when after, 0 when equal.
int compare(const StringDescriptor* a, const StringDescriptor* b) {
  int32_t common = std::min(a->length, b->length);
  if (common > 0) {
    int bytes = std::memcmp(a->data, b->data, static_cast<size_t>(common));
    if (bytes != 0) return bytes;
  }
  // The shared bytes match, so length decides: "AB" against "ABC" gives 0 - 1 = -1.
  return (a->length > b->length) - (a->length < b->length);
}

// Checks the lengths first, so strings of unequal length are told apart without reading a byte.
bool same_bytes(const StringDescriptor* a, const StringDescriptor* b) {
  return a->length == b->length &&
         (a->length == 0 || std::memcmp(a->data, b->data, static_cast<size_t>(a->length)) == 0);
}

}  // namespace

int32_t rt_instr(int32_t start_arg, StringDescriptor* s, StringDescriptor* sub, bool start_given) {
  if (error_pending()) return 0;
  // 64 bits keep start + sub->length from overflowing when both are near the int32_t limit.
  int64_t start = start_given ? start_arg : 1;
  if (s->length == 0) return 0;
  if (start <= 0) {
    // Must be tested before start is raised to 1, or an empty sub would be reported at position 1
    // instead of 0.
    if (sub->length == 0) return 0;
    start = 1;
  }
  if (start > s->length) return 0;
  if (sub->length == 0) return static_cast<int32_t>(start);
  // Past this test at is no later than last, so the first memchr has at least one byte to scan.
  if (start + sub->length - 1 > s->length) return 0;

  const uint8_t* text = s->data;
  const uint8_t* last = text + (s->length - sub->length);  // last place a match can begin
  const uint8_t* at = text + (start - 1);
  const uint8_t first = sub->data[0];
  // For "ABC" in "ABCABC" from position 2, last is offset 3: memchr goes from offset 1 to 3,
  // memcmp matches and the result is 4. A hit never lies beyond last, so memcmp stays inside s.
  while (at <= last) {
    at = static_cast<const uint8_t*>(std::memchr(at, first, static_cast<size_t>(last - at + 1)));
    if (at == nullptr) return 0;
    if (std::memcmp(at, sub->data, static_cast<size_t>(sub->length)) == 0)
      return static_cast<int32_t>(at - text + 1);
    at++;
  }
  return 0;
}

int32_t rt_asc(StringDescriptor* s) {
  if (error_pending()) return 0;
  if (s->length == 0) {
    rt_error(error_illegal_function_call);
    return 0;
  }
  return s->data[0];
}

int32_t rt_asc_at(StringDescriptor* s, int32_t position) {
  if (error_pending()) return 0;
  // As unsigned, positions 0 and below wrap past every possible length.
  uint32_t index = static_cast<uint32_t>(position) - 1u;
  // Position 0 becomes 4294967295 and is rejected; an empty string has length 0, so it rejects
  // every position.
  if (index >= static_cast<uint32_t>(s->length)) {
    rt_error(error_illegal_function_call);
    return 0;
  }
  return s->data[index];
}

int32_t rt_len(StringDescriptor* s) {
  if (error_pending()) return 0;
  return s->length;
}

int32_t rt_string_equal(StringDescriptor* a, StringDescriptor* b) {
  if (error_pending()) return 0;
  return truth(same_bytes(a, b));
}

int32_t rt_string_not_equal(StringDescriptor* a, StringDescriptor* b) {
  // A pending error yields 0 here as well, so equal and not equal can both read as false for the
  // same operands.
  if (error_pending()) return 0;
  return truth(!same_bytes(a, b));
}

int32_t rt_string_less(StringDescriptor* a, StringDescriptor* b) {
  if (error_pending()) return 0;
  return truth(compare(a, b) < 0);
}

int32_t rt_string_greater(StringDescriptor* a, StringDescriptor* b) {
  if (error_pending()) return 0;
  return truth(compare(a, b) > 0);
}

int32_t rt_string_less_equal(StringDescriptor* a, StringDescriptor* b) {
  if (error_pending()) return 0;
  return truth(compare(a, b) <= 0);
}

int32_t rt_string_greater_equal(StringDescriptor* a, StringDescriptor* b) {
  if (error_pending()) return 0;
  return truth(compare(a, b) >= 0);
}
