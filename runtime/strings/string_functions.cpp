// Concatenation, case mapping, trimming, extraction and the filled strings.
#include "runtime/strings/string_functions.h"

#include <cstring>
#include <limits>

#include "runtime/core/errors.h"
#include "runtime/core/shared_flags.h"
#include "runtime/strings/string_storage.h"

namespace {

constexpr int error_illegal_function_call = 5;
constexpr int error_out_of_string_space = 14;

// A temporary whose bytes are ours to change: heap bytes listed only on the
// TempStringList, with no variable or program text behind them.
bool reusable(const StringDescriptor* s) {
  return s->temporary && !s->fixed && !s->read_only && !s->in_low_memory;
}

void release_if_temporary(StringDescriptor* s) {
  if (s->temporary) rt_string_free(s);
}

// A new temporary holding `count` bytes of s from byte offset `first`; s is
// released when it is a temporary. Reads s->data only after the allocation,
// because a heap compaction may move s.
StringDescriptor* copy_out(StringDescriptor* s, int32_t first, int32_t count) {
  StringDescriptor* result = rt_string_new(static_cast<uint32_t>(count), true);
  if (count > 0) std::memcpy(result->data, s->data + first, static_cast<size_t>(count));
  release_if_temporary(s);
  return result;
}

// The reuse pattern for every function whose result is a run of s's bytes.
StringDescriptor* keep_bytes(StringDescriptor* s, int32_t first, int32_t count) {
  if (first == 0 && count == s->length) return s;
  if (!reusable(s)) return copy_out(s, first, count);
  s->data += first;
  s->length = count;
  return s;
}

// The reuse pattern for functions that rewrite s's bytes.
template <typename Map>
StringDescriptor* map_bytes(StringDescriptor* s, Map map) {
  if (s->length == 0) return s;
  StringDescriptor* result = reusable(s) ? s : copy_out(s, 0, s->length);
  for (int32_t i = 0; i < result->length; i++) result->data[i] = map(result->data[i]);
  return result;
}

StringDescriptor* filled(int32_t n, uint8_t byte) {
  if (n < 0) n = 0;
  StringDescriptor* result = rt_string_new(static_cast<uint32_t>(n), true);
  if (n > 0) std::memset(result->data, byte, static_cast<size_t>(n));
  return result;
}

}  // namespace

StringDescriptor* rt_concat(StringDescriptor* a, StringDescriptor* b) {
  if (error_pending()) return empty_string;
  if (b->length == 0) return a;
  if (a->length == 0) return b;
  int64_t total = int64_t{a->length} + b->length;
  if (total > std::numeric_limits<int32_t>::max()) {
    rt_error(error_out_of_string_space);
    return empty_string;
  }
  // Always a fresh string: growing a temporary left operand in place could
  // run into the bytes of the string allocated after it.
  StringDescriptor* result = rt_string_new(static_cast<uint32_t>(total), true);
  std::memcpy(result->data, a->data, static_cast<size_t>(a->length));
  std::memcpy(result->data + a->length, b->data, static_cast<size_t>(b->length));
  release_if_temporary(a);
  // x$ + x$ passes one descriptor twice; it must be released only once.
  if (b != a) release_if_temporary(b);
  return result;
}

StringDescriptor* rt_ucase(StringDescriptor* s) {
  if (error_pending()) return empty_string;
  return map_bytes(s, [](uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c & ~0x20) : c; });
}

StringDescriptor* rt_lcase(StringDescriptor* s) {
  if (error_pending()) return empty_string;
  return map_bytes(s, [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c | 0x20) : c; });
}

StringDescriptor* rt_ltrim(StringDescriptor* s) {
  if (error_pending()) return empty_string;
  int32_t first = 0;
  while (first < s->length && s->data[first] == ' ') first++;
  return keep_bytes(s, first, s->length - first);
}

StringDescriptor* rt_rtrim(StringDescriptor* s) {
  if (error_pending()) return empty_string;
  int32_t count = s->length;
  while (count > 0 && s->data[count - 1] == ' ') count--;
  return keep_bytes(s, 0, count);
}

StringDescriptor* rt_left(StringDescriptor* s, int32_t n) {
  if (error_pending()) return empty_string;
  if (n > s->length) n = s->length;
  if (n < 0) n = 0;
  return keep_bytes(s, 0, n);
}

StringDescriptor* rt_right(StringDescriptor* s, int32_t n) {
  if (error_pending()) return empty_string;
  if (n > s->length) n = s->length;
  if (n < 0) n = 0;
  return keep_bytes(s, s->length - n, n);
}

StringDescriptor* rt_mid(StringDescriptor* s, int32_t start_arg, int32_t n_arg, bool n_given) {
  if (error_pending()) return empty_string;
  // 64-bit so that extreme starts and counts cannot overflow.
  int64_t start = start_arg;
  int64_t n;
  if (n_given) {
    n = n_arg;
    if (start <= 0) {
      n += start - 1;
      start = 1;
    }
    if (n <= 0 || start > s->length) {
      start = 1;
      n = 0;
    } else if (start + n > s->length) {
      n = s->length - start + 1;
    }
  } else {
    if (start <= 0) start = 1;
    n = s->length - start + 1;
    if (n <= 0) {
      start = 1;
      n = 0;
    }
  }
  return keep_bytes(s, static_cast<int32_t>(start - 1), static_cast<int32_t>(n));
}

StringDescriptor* rt_chr(int32_t code) {
  if (error_pending()) return empty_string;
  if (code < 0 || code > 255) {
    rt_error(error_illegal_function_call);
    return rt_string_new(0, true);
  }
  return filled(1, static_cast<uint8_t>(code));
}

StringDescriptor* rt_space(int32_t n) {
  if (error_pending()) return empty_string;
  return filled(n, ' ');
}

StringDescriptor* rt_string_fill(int32_t n, int32_t code) {
  if (error_pending()) return empty_string;
  return filled(n, static_cast<uint8_t>(code));
}
