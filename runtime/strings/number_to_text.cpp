#include "runtime/strings/number_to_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "runtime/strings/string_storage.h"

namespace {

// The value rounded to a fixed count of significant digits, as scientific
// notation gives it: sign, digits (first one before the point) and the
// decimal exponent of the first digit.
struct WorkText {
  bool negative;
  int32_t count;  // significant digits held in `digits`
  char digits[20];
  int32_t exponent;
};

WorkText make_work_text(double x, int fraction_digits) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, fraction_digits);
  WorkText w{};
  const char* p = text;
  if (*p == '-') {
    w.negative = true;
    ++p;
  }
  for (; p < result.ptr && *p != 'e'; ++p)
    if (*p != '.') w.digits[w.count++] = *p;
  ++p;  // 'e'
  bool exponent_negative = *p++ == '-';
  std::from_chars(p, result.ptr, w.exponent);
  if (exponent_negative) w.exponent = -w.exponent;
  return w;
}

// Digits left once trailing zeros are dropped; 0 for a zero value.
int32_t significant_digits(const WorkText& w) {
  int32_t d = w.count;
  while (d > 0 && w.digits[d - 1] == '0') --d;
  return d;
}

int32_t non_finite_text(double x, char* out) {
  const char* text = std::isnan(x) ? " NAN" : (x < 0 ? "-INF" : " INF");
  std::memcpy(out, text, 4);
  return 4;
}

// The value printed with `decimals` places, leading space for a non-negative
// value and no 0 before the point when the magnitude is below 1.
int32_t fixed_text(double x, int decimals, char* out) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
  const char* p = text;
  int32_t n = 0;
  if (*p == '-') {
    out[n++] = '-';
    ++p;
  } else {
    out[n++] = ' ';
  }
  if (p[0] == '0' && p + 1 < result.ptr && p[1] == '.') ++p;
  std::memcpy(out + n, p, result.ptr - p);
  return n + static_cast<int32_t>(result.ptr - p);
}

// Scientific form: first digit, the point and the other significant digits
// when there are any, the exponent letter, its sign and at least two digits.
int32_t exponent_text(const WorkText& w, int32_t significant, char letter, char* out) {
  int32_t n = 0;
  out[n++] = w.negative ? '-' : ' ';
  out[n++] = w.digits[0];
  if (significant > 1) {
    out[n++] = '.';
    for (int32_t i = 1; i < significant; ++i) out[n++] = w.digits[i];
  }
  out[n++] = letter;
  out[n++] = w.exponent < 0 ? '-' : '+';
  int32_t magnitude = w.exponent < 0 ? -w.exponent : w.exponent;
  if (magnitude < 10) out[n++] = '0';
  auto result = std::to_chars(out + n, out + n + 4, magnitude);
  return static_cast<int32_t>(result.ptr - out);
}

// The shared shape of single and double: `digits` significant digits, fixed
// notation while the exponent is at most `max_exponent` and the last shown
// digit lies no further than `max_fraction` places after the point.
int32_t float_text(double x, const WorkText& w, int32_t max_exponent, int32_t max_fraction, char letter,
                   char* out) {
  int32_t d = significant_digits(w);
  if (d == 0) {
    out[0] = ' ';
    out[1] = '0';
    return 2;
  }
  int32_t e = w.exponent;
  if (e <= max_exponent && e - d >= -max_fraction - 1) {
    int32_t decimals = d - e - 1;
    return fixed_text(x, decimals < 0 ? 0 : decimals, out);
  }
  return exponent_text(w, d, letter, out);
}

StringDescriptor* temporary_text(const char* text, int32_t length) {
  StringDescriptor* s = rt_string_new(static_cast<uint32_t>(length), true);
  std::memcpy(s->data, text, length);
  return s;
}

}  // namespace

int32_t int_to_text(int64_t value, char* out) {
  int32_t n = 0;
  if (value >= 0) out[n++] = ' ';
  auto result = std::to_chars(out + n, out + int_text_capacity, value);
  return static_cast<int32_t>(result.ptr - out);
}

int32_t uint_to_text(uint64_t value, char* out) {
  out[0] = ' ';
  auto result = std::to_chars(out + 1, out + uint_text_capacity, value);
  return static_cast<int32_t>(result.ptr - out);
}

int32_t single_to_text(float value, char* out) {
  double x = value;
  if (!std::isfinite(x)) return non_finite_text(x, out);
  return float_text(x, make_work_text(x, 6), 6, 7, 'E', out);
}

int32_t double_to_text(double value, char* out) {
  if (!std::isfinite(value)) return non_finite_text(value, out);
  WorkText w = make_work_text(value, 15);
  // A 16th digit of 9 is binary noise far more often than real data
  // (3.3 * 3 is 9.899999999999999); such values are shown at 15 digits.
  if (w.digits[15] == '9') {
    w = make_work_text(value, 14);
    w.digits[w.count++] = '0';
  }
  return float_text(value, w, 15, 16, 'D', out);
}

StringDescriptor* rt_str_int8(int8_t value) { return rt_str_int64(value); }
StringDescriptor* rt_str_int16(int16_t value) { return rt_str_int64(value); }
StringDescriptor* rt_str_int32(int32_t value) { return rt_str_int64(value); }

StringDescriptor* rt_str_int64(int64_t value) {
  char text[int_text_capacity];
  return temporary_text(text, int_to_text(value, text));
}

StringDescriptor* rt_str_uint8(uint8_t value) { return rt_str_uint64(value); }
StringDescriptor* rt_str_uint16(uint16_t value) { return rt_str_uint64(value); }
StringDescriptor* rt_str_uint32(uint32_t value) { return rt_str_uint64(value); }

StringDescriptor* rt_str_uint64(uint64_t value) {
  char text[uint_text_capacity];
  return temporary_text(text, uint_to_text(value, text));
}

StringDescriptor* rt_str_single(float value) {
  char text[single_text_capacity];
  return temporary_text(text, single_to_text(value, text));
}

StringDescriptor* rt_str_double(double value) {
  char text[double_text_capacity];
  return temporary_text(text, double_to_text(value, text));
}

StringDescriptor* rt_str_float(long double value) { return rt_str_double(static_cast<double>(value)); }
