// PRINT USING: one format against a run of values of every type, called the
// way generated code calls the engine. The output only ever grows at its end,
// positions stay inside the format, the only errors are 5 and 13, the string
// value is left alone and the statement's clean-up leaves no temporary.
// Extended values come from the whole exponent range, and the digit form of
// a whole value that fits the digit store must hold every one of its digits.
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "runtime/strings/print_using.h"
#include "runtime/strings/print_using_digits.h"
#include "runtime/strings/string_storage.h"

namespace {

constexpr int max_values = 16;
constexpr size_t max_format = 200;
constexpr size_t max_text = 64;

// Whole values are compared with their digit form modulo this prime (2^61 - 1):
// a digit dropped, rounded or shifted changes the residue.
constexpr uint64_t prime = (uint64_t{1} << 61) - 1;

uint64_t multiply_mod(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % prime);
}

uint64_t power_mod(uint64_t base, int32_t exponent) {
  uint64_t result = 1;
  for (; exponent > 0; exponent >>= 1, base = multiply_mod(base, base))
    if (exponent & 1) result = multiply_mod(result, base);
  return result;
}

// Digits only, no zeros kept at either end, room left for a rounding carry;
// and for a whole value (2^63 or more) of at most 1,023 digits, exactly it.
void check_extended_form(long double value) {
  DigitForm form;
  const bool finite = digits_from_extended(value, form);
  FUZZ_CHECK(finite == std::isfinite(value), "digit form %s for a value that is %s",
             finite ? "made" : "refused", std::isfinite(value) ? "finite" : "not finite");
  if (!finite) return;
  FUZZ_CHECK(form.count >= 1 && form.count < using_digit_capacity, "%d digits", form.count);
  for (int32_t i = 0; i < form.count; ++i)
    FUZZ_CHECK(form.digits[i] >= '0' && form.digits[i] <= '9', "digit %d is byte %d", i, form.digits[i]);
  const bool zero = form.count == 1 && form.digits[0] == '0';
  FUZZ_CHECK(zero ? form.exponent == 0 : form.digits[0] != '0' && form.digits[form.count - 1] != '0',
             "zeros kept at an end of %d digits, exponent %d", form.count, form.exponent);
  FUZZ_CHECK(form.negative == (value < 0), "sign lost");
  // Past 1,023 digits a whole value keeps its first ones, rounded, so only
  // shorter ones are held exactly.
  if (std::fabs(value) < 0x1p63L || form.count + form.exponent > using_digit_capacity - 1) return;

  int binary_exponent;
  const long double fraction = std::frexp(std::fabs(value), &binary_exponent);
  const auto significand = static_cast<uint64_t>(std::ldexp(fraction, 64));
  const uint64_t expected = multiply_mod(significand % prime, power_mod(2, binary_exponent - 64));
  uint64_t held = 0;
  for (int32_t i = 0; i < form.count; ++i)
    held = (multiply_mod(held, 10) + static_cast<uint64_t>(form.digits[i] - '0')) % prime;
  held = multiply_mod(held, power_mod(10, form.exponent));
  FUZZ_CHECK(held == expected, "%d digits, exponent %d, differ from the value", form.count, form.exponent);
}

// Calls the entry for the next value, of a type the input chooses.
void format_one(fuzz::Input& in, StringDescriptor* format, int32_t& position, StringDescriptor* output) {
  switch (in.pick(7)) {
    case 0:
      position = rt_print_using_int64(format, in.raw<int64_t>(), position, output);
      return;
    case 1:
      position = rt_print_using_uint64(format, in.raw<uint64_t>(), position, output);
      return;
    case 2:
      position = rt_print_using_single(format, in.raw<float>(), position, output);
      return;
    case 3:
      position = rt_print_using_double(format, in.raw<double>(), position, output);
      return;
    case 4: {
      const long double value = fuzz::extended_from(in);
      check_extended_form(value);
      position = rt_print_using_float(format, value, position, output);
      return;
    }
    case 5: {
      // Integers narrower than 64 bits reach the engine widened.
      position = rt_print_using_int64(format, static_cast<int16_t>(in.raw<uint16_t>()), position, output);
      return;
    }
    default: {
      const std::string text = in.text(max_text);
      StringDescriptor* value = rt_string_new(static_cast<uint32_t>(text.size()), true);
      if (!text.empty()) std::memcpy(value->data, text.data(), text.size());
      position = rt_print_using(format, position, output, value);
      FUZZ_CHECK(fuzz::bytes_of(value) == text, "the string value was changed");
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::abort_on_process_exit();
  string_storage_startup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::clear_errors();
  const uint32_t base = temp_count();

  const std::string format_text = in.text(max_format);
  StringDescriptor* format = rt_string_new(0, false);
  StringDescriptor* format_temp = rt_string_new(static_cast<uint32_t>(format_text.size()), true);
  if (!format_text.empty()) std::memcpy(format_temp->data, format_text.data(), format_text.size());
  rt_string_assign(format, format_temp);
  StringDescriptor* output = rt_string_new(0, false);

  int32_t position = 0;
  std::string before;
  for (int i = 0; i < max_values && !in.empty(); ++i) {
    before = fuzz::bytes_of(output);
    format_one(in, format, position, output);
    const std::string after = fuzz::bytes_of(output);
    FUZZ_CHECK(after.compare(0, before.size(), before) == 0 && after.size() >= before.size(),
               "output lost text it had");
    FUZZ_CHECK(position >= 0 && position <= static_cast<int32_t>(format_text.size()),
               "position %d outside a format of %zu bytes", position, format_text.size());
    FUZZ_CHECK(fuzz::bytes_of(format) == format_text, "the format was changed");
    const int32_t error = shared_flags.pending_error.load();
    FUZZ_CHECK(error == 0 || error == 5 || error == 13, "error %d", error);
    if (error != 0) {
      // Every entry must now return 0 at once and leave the output alone.
      const std::string kept = fuzz::bytes_of(output);
      FUZZ_CHECK(rt_print_using_int64(format, 1, position, output) == 0, "ran with an error pending");
      FUZZ_CHECK(fuzz::bytes_of(output) == kept, "output changed with an error pending");
      break;
    }
  }

  rt_temp_cleanup(base, 0);
  FUZZ_CHECK(temp_count() == base, "%u temporaries left", temp_count() - base);
  rt_string_free(output);
  rt_string_free(format);
  fuzz::clear_errors();
  return 0;
}
