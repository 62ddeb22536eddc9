#include "runtime/strings/print_using_digits.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Scientific notation never needs more than this many places: PRINT USING
// works on at most 256 significant digits of a value.
constexpr int max_fraction_digits = 255;

// Places after the point that hold every digit of the exact binary value
// (capped). A double m * 2^q with m odd has at most bits(m) * log10(2)
// significant digits when q >= 0, and bits(m) * log10(2) + -q * log10(5)
// when q < 0; asking for just that many keeps the hot path short.
int exact_fraction_digits(double x) {
  if (x == 0) return 0;
  int binary_exponent;
  double fraction = std::frexp(std::fabs(x), &binary_exponent);
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  int q = binary_exponent - 53;
  int zeros = std::countr_zero(mantissa);
  mantissa >>= zeros;
  q += zeros;
  double bits = std::bit_width(mantissa);
  double digits = q >= 0 ? (bits + q) * 0.30103 : bits * 0.30103 + -q * 0.69898;
  int places = static_cast<int>(digits) + 1;
  return places < max_fraction_digits ? places : max_fraction_digits;
}

// Reads the scientific text "[-]d[.ddd]e<sign><digits>" into the form.
void read_scientific(const char* text, const char* end, DigitForm& form) {
  const char* p = text;
  if (*p == '-') ++p;
  form.count = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') form.digits[form.count++] = *p;
  ++p;
  bool exponent_negative = *p++ == '-';
  int32_t exponent = 0;
  std::from_chars(p, end, exponent);
  if (exponent_negative) exponent = -exponent;
  while (form.count > 1 && form.digits[form.count - 1] == '0') --form.count;
  form.exponent = exponent - (form.count - 1);
  if (form.count == 1 && form.digits[0] == '0') form.exponent = 0;
}

}  // namespace

void digits_from_int64(int64_t value, DigitForm& form) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  digits_from_uint64(magnitude, form);
  form.negative = value < 0;
}

void digits_from_uint64(uint64_t value, DigitForm& form) {
  auto result = std::to_chars(form.digits, form.digits + using_digit_capacity, value);
  form.count = static_cast<int32_t>(result.ptr - form.digits);
  form.exponent = 0;
  form.negative = false;
  form.exponent_letter = 'E';
}

bool digits_from_double(double value, char exponent_letter, DigitForm& form) {
  if (!std::isfinite(value)) return false;
  char text[max_fraction_digits + 16];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                              exact_fraction_digits(value));
  read_scientific(text, result.ptr, form);
  form.negative = value < 0;
  form.exponent_letter = exponent_letter;
  return true;
}

bool digits_from_extended(long double value, DigitForm& form) {
  if (!std::isfinite(value)) return false;
  char text[max_fraction_digits + 16];
  auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, max_fraction_digits);
  read_scientific(text, result.ptr, form);
  form.negative = value < 0;
  form.exponent_letter = 'F';
  return true;
}
