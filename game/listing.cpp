#include "game/listing.h"

#include "runtime/core/errors.h"
#include "runtime/strings/print_using.h"

void basic_print(StringDescriptor* value, bool ends_line) {
  StringDescriptor* scratch = rt_string_new(0, false);
  rt_string_assign(scratch, value);
  if (!error_pending()) {
    rt_print_prewrap(scratch);
    rt_print(scratch, 0);
  }
  // The scratch string goes whether or not the output ran, or every PRINT
  // made while an error waits for its dialog would leak one.
  rt_string_free(scratch);
  if (ends_line && !error_pending()) rt_print(empty_string, 1);
}

void basic_print_end() {
  if (!error_pending()) rt_print(empty_string, 1);
}

void basic_print_using_singles(StringDescriptor* format, float a, float b) {
  StringDescriptor* output = rt_string_new(0, false);
  int32_t position = rt_print_using_single(format, a, 0, output);
  if (!error_pending()) position = rt_print_using_single(format, b, position, output);
  // What was formatted before an error is still printed, as PRINT USING does.
  rt_print_prewrap(output);
  rt_print(output, 0);
  rt_string_free(output);
  rt_print(empty_string, 1);
}

bool basic_if(uint32_t line, int64_t value) {
  if (value == 0 && !error_pending()) return false;
  EVENT_CHECK(line);
  return true;
}

void loop_until_inkey(uint32_t line, uint32_t temp_base, bool want_key) {
  for (;;) {
    STATEMENT_END(line);
    const int64_t done = want_key ? COND_S(rt_string_not_equal(rt_inkey(), LIT("")))
                                  : COND_S(rt_string_equal(rt_inkey(), LIT("")));
    if (done != 0 || error_pending()) break;
  }
  EVENT_CHECK(line);
}

namespace {

uint64_t element_offset(const ArrayDescriptor* array, long double subscript) {
  const auto index = static_cast<uint64_t>(rt_round_to_int64(subscript));
  // Unsigned, so a subscript below the lower bound wraps and fails the check.
  const uint64_t offset = index - static_cast<uint64_t>(array_lower_bound(array, 1));
  return rt_array_index_check(offset, array_count(array, 1));
}

}  // namespace

StringDescriptor* string_element(const ArrayDescriptor* array, long double subscript) {
  return array_string_elements(array)[element_offset(array, subscript)];
}

void string_element_store(const ArrayDescriptor* array, long double subscript, StringDescriptor* value) {
  const uint64_t offset = element_offset(array, subscript);
  if (!error_pending()) rt_string_assign(array_string_elements(array)[offset], value);
}
