#include "runtime/strings/print_using_digits.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Scientific notation never needs more than this many places: PRINT USING
// works on at most 256 significant digits of a single or double.
constexpr int max_fraction_digits = 255;

// An extended value is read in fixed point with this many places: all of its
// integer digits (up to 4,933) and its fraction rounded to 255 decimals.
constexpr int extended_places = 255;
constexpr int extended_integer_digits = std::numeric_limits<long double>::max_exponent10 + 1;

// One digit of the store is kept free for a carry out of the first digit.
constexpr int32_t max_stored_digits = using_digit_capacity - 1;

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

void set_zero(DigitForm& form) {
  form.digits[0] = '0';
  form.count = 1;
  form.exponent = 0;
}

bool is_significant(char c) { return c >= '1' && c <= '9'; }

// Reads the fixed-point text "[-]ddd.ddd" into the form, leaving out the
// zeros before the first significant digit and after the last (the exponent
// stands for them). False, with the form unchanged, when the significant
// digits would not fit in the store.
bool read_fixed(const char* text, const char* end, DigitForm& form) {
  const char* point = std::find(text, end, '.');
  const char* first = std::find_if(text, end, is_significant);
  if (first == end) {
    set_zero(form);
    return true;
  }
  const char* last = end;  // just past the last significant digit
  while (!is_significant(last[-1])) --last;
  const bool point_inside = first < point && point < last;
  const auto count = static_cast<int32_t>(last - first) - (point_inside ? 1 : 0);
  if (count > max_stored_digits) return false;
  int32_t n = 0;
  for (const char* p = first; p < last; ++p)
    if (*p != '.') form.digits[n++] = *p;
  form.count = count;
  // The last digit's place: units just before the point, 10^-k k places after.
  form.exponent =
      last <= point ? static_cast<int32_t>(point - last) : -static_cast<int32_t>(last - point - 1);
  return true;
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
  char text[1 + extended_integer_digits + 1 + extended_places];  // sign, digits, point, places
  auto fixed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, extended_places);
  if (!read_fixed(text, fixed.ptr, form)) {
    // Above about 10^1023 the digits outgrow the store: keep as many as it
    // holds, rounded to nearest as the fixed text rounds its last place; the
    // exponent keeps the magnitude and the digits left out print as zeros.
    auto scientific =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, max_stored_digits - 1);
    read_scientific(text, scientific.ptr, form);
  }
  form.negative = value < 0;
  form.exponent_letter = 'F';
  return true;
}
