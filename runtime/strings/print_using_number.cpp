#include "runtime/strings/print_using_number.h"

#include <cstring>

namespace {

// How one pass lays the number out, decided afresh after rounding.
struct Layout {
  int32_t before;  // digit positions before the point
  int32_t after;   // digit positions after it
  int32_t width;   // fixed format: characters before the point
  int32_t exponent_digits;
  int32_t integer_digits;  // I: digits of the value before its decimal point
  int32_t exponent;        // exponential format: the printed exponent
  bool point;
  bool overflow;
  char sign;  // reserved sign position: '-', ' ' or '0'; 0 when none
};

bool sign_in_field(const NumericField& field) {
  return field.lead_plus || field.trail_plus || field.trail_minus;
}

char digit_at(const DigitForm& number, int32_t index) {
  return index >= 0 && index < number.count ? number.digits[index] : '0';
}

int32_t decimal_width(int32_t value) {
  int32_t width = 1;
  for (; value >= 10; value /= 10) ++width;
  return width;
}

// A zero shown with no integer positions has no integer digit at all.
int32_t integer_digits(const DigitForm& number, int32_t before) {
  int32_t digits = number.count + number.exponent;
  if (before == 0 && digits == 1 && number.digits[0] == '0') return 0;
  return digits;
}

Layout plan_exponential(const NumericField& field, const DigitForm& number) {
  Layout l{};
  l.before = field.before;
  l.after = field.after;
  l.point = field.point;
  l.exponent_digits = field.exponent_digits;
  bool reserved = !sign_in_field(field);
  if (reserved && --l.before == -1) {
    // No integer position to spare: the sign takes a fraction position.
    l.before = 0;
    if (--l.after == 0) {
      l.point = false;
      l.before = 1;
    }
  }
  l.integer_digits = integer_digits(number, l.before);
  bool zero_sign = false;
  if (!number.negative && reserved && l.before <= 0) {
    // A positive value needs no sign position; a 0 fills it when the
    // digits all go after the point.
    ++l.before;
    reserved = false;
    if (l.before == 1 && l.after > 0) {
      l.before = 0;
      zero_sign = true;
    }
  }
  if (l.before == 0 && l.after == 0) {
    l.overflow = true;
    l.before = 1;
  }
  l.exponent = l.integer_digits - l.before;
  int32_t shown = decimal_width(l.exponent < 0 ? -l.exponent : l.exponent);
  if (shown > l.exponent_digits) {
    l.overflow = true;
    l.exponent_digits = shown;
  }
  l.sign = zero_sign ? '0' : reserved ? (number.negative ? '-' : ' ') : 0;
  return l;
}

Layout plan_fixed(const NumericField& field, const DigitForm& number) {
  Layout l{};
  l.before = field.before;
  l.after = field.after;
  l.point = field.point;
  bool reserved = number.negative && !sign_in_field(field);
  if (reserved) --l.before;
  l.width = l.before;
  if (field.comma) l.before -= l.before / 4;
  l.integer_digits = integer_digits(number, l.before);
  int32_t i = l.integer_digits;
  if (l.before < i) {
    l.overflow = true;
    l.before = i;
    l.width = field.comma ? i + (i - 1) / 3 : i;
  }
  l.sign = reserved ? '-' : 0;
  return l;
}

// Each emitter returns the digit-form index of the first digit not printed.
int32_t emit_exponential(const NumericField& field, const Layout& l, const DigitForm& number,
                         std::string& out) {
  if (field.dollar) out += '$';
  if (l.sign) out += l.sign;
  int32_t index = 0;
  for (int32_t k = 0; k < l.before; ++k) out += digit_at(number, index++);
  if (l.point) out += '.';
  for (int32_t k = 0; k < l.after; ++k) out += digit_at(number, index++);
  out += number.exponent_letter;
  out += l.exponent < 0 ? '-' : '+';
  int32_t magnitude = l.exponent < 0 ? -l.exponent : l.exponent;
  char text[12];
  int32_t shown = decimal_width(magnitude);
  for (int32_t k = shown - 1, v = magnitude; k >= 0; --k, v /= 10) text[k] = static_cast<char>('0' + v % 10);
  out.append(static_cast<size_t>(l.exponent_digits - shown), '0');
  out.append(text, static_cast<size_t>(shown));
  return index;
}

int32_t emit_fixed(const NumericField& field, const Layout& l, const DigitForm& number, std::string& out) {
  int32_t i = l.integer_digits;
  int32_t shown = i <= 0 ? 0 : field.comma ? i + (i - 1) / 3 : i;
  int32_t padding = l.width > shown ? l.width - shown : 0;
  bool lead_zero = shown == 0 && padding > 0;
  if (lead_zero) --padding;
  out.append(static_cast<size_t>(padding), field.star_fill ? '*' : ' ');
  if (l.sign) out += l.sign;
  if (field.dollar) out += '$';
  if (lead_zero) out += '0';
  int32_t index = 0;
  for (int32_t j = 0; j < shown; ++j)
    out += field.comma && (shown - j) % 4 == 0 ? ',' : digit_at(number, index++);
  if (l.point) out += '.';
  // Fraction position k holds digit I + k; a negative index is a leading zero.
  for (int32_t k = 0; k < l.after; ++k) out += digit_at(number, i + k);
  return i + l.after;
}

// Adds one unit at the digit before `next`, carrying to the left; a carry out
// of the first digit (or rounding with no digit printed) adds a leading 1.
void round_up(DigitForm& number, int32_t next) {
  for (int32_t i = next - 1; i >= 0; --i) {
    if (number.digits[i] != '9') {
      ++number.digits[i];
      return;
    }
    number.digits[i] = '0';
  }
  // The last digit lies past the rounded one and is never shown again.
  if (number.count == using_digit_capacity) --number.count;
  std::memmove(number.digits + 1, number.digits, static_cast<size_t>(number.count));
  number.digits[0] = '1';
  ++number.count;
}

}  // namespace

void format_using_number(const NumericField& field, DigitForm& number, std::string& out) {
  const size_t start = out.size();
  const bool exponential = field.exponent_digits != 0;
  bool rounded = false;
  for (;;) {
    Layout l = exponential ? plan_exponential(field, number) : plan_fixed(field, number);
    if (l.overflow) out += '%';
    if (field.lead_plus) out += number.negative ? '-' : '+';
    int32_t next = exponential ? emit_exponential(field, l, number, out) : emit_fixed(field, l, number, out);
    // Round half up on the exact digits, once; a carry may widen the number
    // or change the exponent, so the layout is made again.
    if (rounded || digit_at(number, next) < '5') break;
    round_up(number, next);
    rounded = true;
    out.resize(start);
  }
  if (field.trail_plus) out += number.negative ? '-' : '+';
  if (field.trail_minus) out += number.negative ? '-' : ' ';
}
