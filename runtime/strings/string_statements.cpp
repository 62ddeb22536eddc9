// The MID$ statement and LSET/RSET: they overwrite a target's bytes in place
// and never change its length. A FIELD-bound target would have to tell the
// file subsystem afterwards; this program binds none (field_binding is null).
#include <cstring>

#include "runtime/core/shared_flags.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_storage.h"

namespace {

// Bytes nobody may overwrite: program text, and the shared constants that
// every statement of the program sees.
bool writable_target(const StringDescriptor* target) {
  return target != empty_string && target != single_space && !target->read_only;
}

}  // namespace

void rt_mid_assign(StringDescriptor* target, int32_t start_arg, int32_t n_arg, StringDescriptor* src,
                   bool n_given) {
  if (error_pending() || !writable_target(target)) return;
  int64_t start = start_arg;
  int64_t n = n_given ? n_arg : src->length;
  int64_t skip = 0;
  if (start <= 0) {
    n += start - 1;
    skip = 1 - start;
    start = 1;
  }
  if (n <= 0 || start > target->length) return;
  if (start + n - 1 > target->length) n = target->length - start + 1;
  if (src->length <= skip) return;
  if (src->length - skip < n) n = src->length - skip;

  uint8_t* to = target->data + (start - 1);
  const uint8_t* from = src->data + skip;
  // MID$(a$, 2) = a$ overlaps itself.
  if (to != from) std::memmove(to, from, static_cast<size_t>(n));
}

void rt_lset(StringDescriptor* target, StringDescriptor* src) {
  if (error_pending() || !writable_target(target)) return;
  int32_t width = target->length;
  if (src->length >= width) {
    if (width > 0) std::memmove(target->data, src->data, static_cast<size_t>(width));
    return;
  }
  if (src->length > 0) std::memmove(target->data, src->data, static_cast<size_t>(src->length));
  std::memset(target->data + src->length, ' ', static_cast<size_t>(width - src->length));
}

void rt_rset(StringDescriptor* target, StringDescriptor* src) {
  if (error_pending() || !writable_target(target)) return;
  int32_t width = target->length;
  if (src->length >= width) {
    if (width > 0) std::memmove(target->data, src->data, static_cast<size_t>(width));
    return;
  }
  int32_t pad = width - src->length;
  // Move before padding: src may lie inside target's own bytes.
  if (src->length > 0) std::memmove(target->data + pad, src->data, static_cast<size_t>(src->length));
  std::memset(target->data, ' ', static_cast<size_t>(pad));
}
