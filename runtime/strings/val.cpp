/*
 * Parses decimal text with a small state machine that gathers significant digits and the place of
 * the decimal point. Integers of up to 18 digits are returned straight from a 64-bit count; other
 * nonzero values are rewritten in scientific notation for the C library to round. A leading &
 * hands over to the radix reader, which builds a 64-bit pattern instead.
 */
#include "runtime/strings/val.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>

#include "runtime/core/errors.h"

namespace {

// More digits than this cannot change an extended result except in rounding
// ties, which the sticky digit below still settles.
constexpr int32_t kept_digits = 256;
// Eighteen digits keep the exponent below 10^18, so adding the digit count cannot overflow 64
// bits.
constexpr int32_t max_exponent_digits = 18;
constexpr int32_t max_exact_digits = 18;

enum class ValState { start, mantissa, fraction, exponent, exponent_digits };

bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

struct RadixRule {
  int32_t radix;
  int32_t max_digits;
};

bool radix_rule(uint8_t letter, RadixRule& rule) {
  switch (letter) {
    case 'B':
    case 'b':
      rule = {2, 64};
      return true;
    case 'H':
    case 'h':
      rule = {16, 16};
      return true;
    case 'O':
    case 'o':
      rule = {8, 22};
      return true;
    default:
      return false;
  }
}

int32_t digit_value(uint8_t c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// `p` is at the &. The 64-bit pattern is read as signed, so &HFFFFFFFFFFFFFFFF
// is -1.
long double radix_value(const uint8_t* p, const uint8_t* end) {
  RadixRule rule;
  if (end - p < 3 || !radix_rule(p[1], rule)) return 0;
  uint64_t value = 0;
  int32_t significant = 0;
  int32_t first = 0;
  // Leading zeros do not count towards the digit limit. A blank ends a radix number, unlike a
  // decimal one.
  for (const uint8_t* q = p + 2; q < end; ++q) {
    int32_t digit = digit_value(*q);
    if (digit >= rule.radix) break;
    if (significant == 0) {
      if (digit == 0) continue;
      first = digit;
    }
    ++significant;
    // 22 octal digits hold 66 bits; only a leading 1 keeps them within 64.
    bool too_many =
        significant > rule.max_digits || (rule.radix == 8 && significant == rule.max_digits && first != 1);
    if (too_many) {
      rt_error(6);
      return 0;
    }
    value = value * static_cast<uint64_t>(rule.radix) + static_cast<uint64_t>(digit);
  }
  return static_cast<long double>(static_cast<int64_t>(value));
}

// The text reader must not follow a locale whose decimal mark is not a point.
locale_t c_locale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// The value is 0.d1d2d3... times 10 to the power integer_digits, which goes negative for zeros
// right after the point: 0.00123 stores 123 with integer_digits -2.
struct Mantissa {
  char digits[kept_digits];
  int32_t kept = 0;              // digits stored
  int64_t total = 0;             // digits seen, stored or not
  bool dropped_nonzero = false;  // a digit past the store was not 0
  int64_t integer_digits = 0;
  uint64_t integer = 0;  // the integer digits while there are few enough
  bool negative = false;

  void append(uint8_t c) {
    if (kept < kept_digits)
      digits[kept++] = static_cast<char>(c);
    else if (c != '0')
      dropped_nonzero = true;
    ++total;
  }
};

long double read_scientific(const Mantissa& m, int64_t exponent) {
  char text[kept_digits + 40];
  char* p = text;
  if (m.negative) *p++ = '-';
  *p++ = m.digits[0];
  *p++ = '.';
  for (int32_t i = 1; i < m.kept; ++i) *p++ = m.digits[i];
  // With 256 digits kept, this 1 stands for all that was dropped, so a value just above a tie is
  // not rounded as the tie.
  if (m.dropped_nonzero) *p++ = '1';
  *p++ = 'E';
  p = std::to_chars(p, text + sizeof text - 1, exponent).ptr;
  *p = 0;
  return strtold_l(text, nullptr, c_locale());
}

}  // namespace

long double val_text(const uint8_t* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  const uint8_t* end = text + length;
  Mantissa m;
  ValState state = ValState::start;
  int64_t exponent = 0;
  int32_t exponent_digits = 0;
  bool exponent_negative = false;

  for (const uint8_t* p = text; p < end; ++p) {
    uint8_t c = *p;
    if (is_blank(c)) continue;
    if (c == '+' || c == '-') {
      // A sign counts only before the number or right after the exponent letter; elsewhere it ends
      // the number, so 12-3 gives 12.
      if (state == ValState::start) {
        m.negative = c == '-';
        state = ValState::mantissa;
      } else if (state == ValState::exponent) {
        exponent_negative = c == '-';
        state = ValState::exponent_digits;
      } else {
        break;
      }
    } else if (c == '.') {
      if (state != ValState::start && state != ValState::mantissa) break;
      state = ValState::fraction;
    } else if (is_digit(c)) {
      if (state == ValState::start || state == ValState::mantissa) {
        state = ValState::mantissa;
        // The state has already left start, so 0&H1 reads as 0 and not as a radix number.
        if (m.total == 0 && c == '0') continue;
        m.append(c);
        ++m.integer_digits;
        if (m.integer_digits <= max_exact_digits) m.integer = m.integer * 10 + (c - '0');
      } else if (state == ValState::fraction) {
        if (m.total == 0 && c == '0')
          --m.integer_digits;
        else
          m.append(c);
      } else {
        state = ValState::exponent_digits;
        if (exponent_digits == 0 && c == '0') continue;
        // A 19th significant digit ends the number. The exponent is by then so large that the
        // result is infinite or zero anyway.
        if (exponent_digits == max_exponent_digits) break;
        exponent = exponent * 10 + (c - '0');
        ++exponent_digits;
      }
    } else if (c == 'D' || c == 'E' || c == 'd' || c == 'e') {
      if (state != ValState::start && state != ValState::mantissa && state != ValState::fraction) break;
      state = ValState::exponent;
    } else if (c == '&' && state == ValState::start) {
      return radix_value(p, end);
    } else {
      break;
    }
  }

  // Also covers a lone sign, point or exponent letter, and makes -0 plain 0.
  if (m.total == 0) return 0;
  // Equal totals mean that no fraction digits were stored: 12.0 has three against two and takes
  // the longer path.
  if (exponent == 0 && m.total == m.integer_digits && m.total <= max_exact_digits) {
    long double value = static_cast<long double>(m.integer);
    return m.negative ? -value : value;
  }
  if (exponent_negative) exponent = -exponent;
  // -12.5E3 stores 125 with two integer digits, so the exponent is 3 + 2 - 1 and the text reads
  // -1.25E4.
  return read_scientific(m, exponent + m.integer_digits - 1);
}

long double rt_val(StringDescriptor* s) {
  if (s == nullptr) return 0;
  return val_text(s->data, s->length);
}
