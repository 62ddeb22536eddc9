// PRINT USING: the text for each format and value, the positions handed back
// to generated code, the errors, and the output string's ownership.
#include "runtime/strings/print_using.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "string_function_fixture.h"

namespace string_function_tests {
namespace {

struct UsingValue {
  enum Kind { int64, uint64, single, dbl, extended, text } kind;
  long double number;
  uint64_t u;
  std::string s;
};

UsingValue I(int64_t v) { return {UsingValue::int64, static_cast<long double>(v), 0, {}}; }
UsingValue U(uint64_t v) { return {UsingValue::uint64, 0, v, {}}; }
UsingValue S(float v) { return {UsingValue::single, v, 0, {}}; }
UsingValue D(double v) { return {UsingValue::dbl, v, 0, {}}; }
UsingValue F(long double v) { return {UsingValue::extended, v, 0, {}}; }
UsingValue T(std::string v) { return {UsingValue::text, 0, 0, std::move(v)}; }

struct UsingRun {
  std::string output;
  std::vector<int32_t> positions;  // returned by each call made
  int32_t error;
};

class PrintUsing : public StringFixture {
 protected:
  int32_t call(StringDescriptor* format, const UsingValue& v, int32_t position, StringDescriptor* output) {
    switch (v.kind) {
      case UsingValue::int64:
        return rt_print_using_int64(format, static_cast<int64_t>(v.number), position, output);
      case UsingValue::uint64:
        return rt_print_using_uint64(format, v.u, position, output);
      case UsingValue::single:
        return rt_print_using_single(format, static_cast<float>(v.number), position, output);
      case UsingValue::dbl:
        return rt_print_using_double(format, static_cast<double>(v.number), position, output);
      case UsingValue::extended:
        return rt_print_using_float(format, v.number, position, output);
      case UsingValue::text:
        return rt_print_using(format, position, output, temp(v.s));
    }
    return 0;
  }

  // One PRINT USING statement as generated code runs it.
  UsingRun run(const std::string& format_text, const std::vector<UsingValue>& values) {
    StringDescriptor* output = variable("");
    StringDescriptor* format = variable(format_text);
    UsingRun r;
    int32_t position = 0;
    for (const UsingValue& v : values) {
      position = call(format, v, position, output);
      r.positions.push_back(position);
      if (error_pending()) break;
    }
    r.output = bytes_of(output);
    r.error = shared_flags.pending_error.load();
    clear_errors();
    return r;
  }
};

// The exact decimal digits of a whole extended value of 2^63 or more: its
// 64-bit significand times 2 to the power left over, worked out in base-10^9
// limbs so the expectation owes nothing to the runtime's number formatting.
std::string exact_digits(long double value) {
  constexpr uint64_t limb_base = 1000000000;
  int binary_exponent;
  const long double fraction = std::frexp(std::fabs(value), &binary_exponent);
  auto significand = static_cast<uint64_t>(std::ldexp(fraction, 64));
  std::vector<uint64_t> limbs;  // least significant first
  for (; significand != 0; significand /= limb_base) limbs.push_back(significand % limb_base);
  for (int shift = binary_exponent - 64; shift > 0; shift -= 29) {
    const uint64_t factor = uint64_t{1} << std::min(shift, 29);
    uint64_t carry = 0;
    for (uint64_t& limb : limbs) {
      const uint64_t product = limb * factor + carry;
      limb = product % limb_base;
      carry = product / limb_base;
    }
    for (; carry != 0; carry /= limb_base) limbs.push_back(carry % limb_base);
  }
  std::string digits;
  for (auto limb = limbs.rbegin(); limb != limbs.rend(); ++limb) {
    char part[9];
    uint64_t rest = *limb;
    for (int k = 8; k >= 0; --k, rest /= 10) part[k] = static_cast<char>('0' + rest % 10);
    digits.append(part, 9);
  }
  return digits.substr(digits.find_first_not_of('0'));
}

// The digits as the digit store keeps them: the first 1,023, rounded to
// nearest with ties to even, the rest shown as zeros.
std::string as_stored(std::string digits) {
  constexpr size_t kept = 1023;
  if (digits.size() <= kept) return digits;
  const char next = digits[kept];
  const bool beyond = digits.find_first_not_of('0', kept + 1) != std::string::npos;
  bool up = next > '5' || (next == '5' && (beyond || (digits[kept - 1] - '0') % 2 == 1));
  std::fill(digits.begin() + kept, digits.end(), '0');
  for (size_t i = kept; up && i-- > 0;) {
    up = digits[i] == '9';
    digits[i] = up ? '0' : static_cast<char>(digits[i] + 1);
  }
  if (up) digits.insert(0, 1, '1');
  return digits;
}

struct UsingCase {
  std::string format;
  std::vector<UsingValue> values;
  std::string expected;
};

TEST_F(PrintUsing, FormatsEachFieldKind) {
  // Extended values on either side of 10^256, where the digits stopped being
  // exact, and of 10^1023, where they outgrow the digit store.
  const long double below_1e256 = std::nextafter(1e256L, 0.0L);
  const long double above_1e256 = std::nextafter(1e256L, HUGE_VALL);
  const long double below_1e1023 = std::nextafter(1e1023L, 0.0L);
  const long double above_1e1023 = std::nextafter(1e1023L, HUGE_VALL);
  const long double largest = std::numeric_limits<long double>::max();
  ASSERT_EQ(exact_digits(below_1e256).size(), 256u);
  ASSERT_EQ(exact_digits(above_1e256).size(), 257u);
  ASSERT_EQ(exact_digits(below_1e1023).size(), 1023u);
  ASSERT_EQ(exact_digits(above_1e1023).size(), 1024u);
  const std::vector<UsingCase> cases = {
      // The countdown clock: whole minutes, then seconds.
      {" ###:##.###", {S(29), S(59.5f)}, "  29:59.500"},
      {" ###:##.###", {S(29), S(7.25f)}, "  29: 7.250"},
      {" ###:##.###", {S(0), S(0.5f)}, "   0: 0.500"},
      {" ###:##.###", {S(1000), S(1)}, " %1000: 1.000"},
      {" ###:##.###", {S(12), S(59.9996f)}, "  12:60.000"},
      // Sign positions and overflow.
      {"###", {I(-1)}, " -1"},
      {"###", {I(-123)}, "%-123"},
      {"###", {I(0)}, "  0"},
      {"###", {S(-0.0f)}, "  0"},  // a negative zero is not below zero
      {"#", {U(UINT64_MAX)}, "%18446744073709551615"},
      {"#", {I(INT64_MIN)}, "%-9223372036854775808"},
      {"#", {D(1e20)}, "%100000000000000000000"},
      // Rounding: half up on the value's exact decimal digits, once.
      {"#", {S(0.6f)}, "1"},
      {"##", {S(99.6f)}, "%100"},
      {"#.#", {S(0.25f)}, "0.3"},
      {"#.#", {D(0.15)}, "0.1"},   // 0.1499999999999999944...
      {"#.#", {S(0.15f)}, "0.2"},  // 0.1500000059604644775...
      {"##.##", {S(2.675f)}, " 2.67"},
      {"##.#", {D(99.96)}, "%100.0"},
      {".##", {S(0.004f)}, ".00"},
      {".##", {S(0.006f)}, ".01"},
      {".##", {S(0.0006f)}, ".00"},
      // Fractions and the zero before the point.
      {"##.##", {S(0.5f)}, " 0.50"},
      {"##.##", {S(-0.5f)}, "-0.50"},
      {".##", {S(0)}, ".00"},
      {".##", {S(-0.5f)}, "%-.50"},
      {"##.##", {I(0)}, " 0.00"},
      // Fill, currency and commas.
      {"$$###", {I(5)}, "   $5"},
      {"**###", {I(5)}, "****5"},
      {"**###", {I(-5)}, "***-5"},
      {"**$##", {I(5)}, "***$5"},
      {"#,###", {I(1234)}, "1,234"},
      {"#,###", {I(12345)}, "%12,345"},
      {"##,###,###", {I(1234567)}, " 1,234,567"},
      {"**$#,###.##", {D(1234.5)}, "**$1,234.50"},
      // Signs written in the field.
      {"+###", {I(5)}, "+  5"},
      {"+##.##", {S(-1.5f)}, "- 1.50"},
      {"###-", {I(-5)}, "  5-"},
      {"###-", {I(5)}, "  5 "},
      {"##.#+", {S(-1.25f)}, " 1.3-"},
      {"##+", {I(5)}, " 5+"},
      // Exponential fields and their letters.
      {"##.##^^^^", {S(12.5f)}, " 1.25E+01"},
      {"##.##^^^^", {S(-12.5f)}, "-1.25E+01"},
      {"##.##^^^^", {I(0)}, " 0.00E+00"},
      {"#.#^^^^", {S(9.96f)}, "0.1E+02"},
      {"#.##^^^^", {D(12345.678)}, "0.12D+05"},
      {"#.#^^^^", {D(1e100)}, "%0.1D+101"},
      {"#.###^^^^^", {D(1e-100)}, "0.100D-099"},
      {"##.##^^^^", {F(12.5L)}, " 1.25F+01"},
      {"#^^^^", {I(-5)}, "%-5E+00"},
      // An extended value below 1 in a field with no integer positions.
      {".##", {F(0.5L)}, ".50"},
      // Extended values keep every integer digit, however many.
      {"#", {F(0x1p1000L)}, "%" + exact_digits(0x1p1000L)},
      {"#", {F(-0x1p1000L)}, "%-" + exact_digits(0x1p1000L)},
      {"#.#", {F(0x1p900L)}, "%" + exact_digits(0x1p900L) + ".0"},
      {"#", {F(below_1e256)}, "%" + exact_digits(below_1e256)},
      {"#", {F(above_1e256)}, "%" + exact_digits(above_1e256)},
      // 904 digits: with 255 zero places that would be too many, but the
      // zeros after the last significant digit are not stored.
      {"#", {F(0x1p3000L)}, "%" + exact_digits(0x1p3000L)},
      // From 10^1023 the store holds the first 1,023 digits, rounded.
      {"#", {F(below_1e1023)}, "%" + exact_digits(below_1e1023)},
      {"#", {F(above_1e1023)}, "%" + as_stored(exact_digits(above_1e1023))},
      {"#", {F(largest)}, "%" + as_stored(exact_digits(largest))},
      // The fraction is rounded to 255 places: 7E-256 is taken as 1E-255 and
      // 3E-256 as 0.
      {"#.##^^^^^", {F(7e-256L)}, "0.10F-254"},
      {"#.##^^^^^", {F(3e-256L)}, "0.00F+000"},
      // String fields.
      {"&", {T("HELLO")}, "HELLO"},
      {"!", {T("HELLO")}, "H"},
      {"\\  \\", {T("HELLO")}, "HELL"},
      {"\\    \\", {T("AB")}, "AB    "},
      {"!", {T("")}, " "},
      {"[&]", {T("")}, "[]"},
      // Literal text: _ quotes the next character, a lone + or . is text.
      {"_####", {I(12)}, "# 12"},
      {"##_", {I(5)}, " 5_"},
      {"+&", {T("x")}, "+x"},
      {"x. ##", {I(5)}, "x.  5"},
      // The format repeats for further values.
      {"##", {I(1), I(2)}, " 1 2"},
      {"[##]", {I(1), I(2), I(3)}, "[ 1][ 2][ 3]"},
      {"& is ###", {T("AGE"), I(42)}, "AGE is  42"},
  };
  for (const UsingCase& c : cases) {
    SCOPED_TRACE("format \"" + c.format + "\" expecting \"" + c.expected + "\"");
    UsingRun r = run(c.format, c.values);
    EXPECT_EQ(r.output, c.expected);
    EXPECT_EQ(r.error, 0);
  }
}

TEST_F(PrintUsing, ReturnsWhereTheNextFieldStarts) {
  EXPECT_EQ(run(" ###:##.###", {S(29), S(59.5f)}).positions, (std::vector<int32_t>{5, 0}));
  EXPECT_EQ(run("## ##", {I(1), I(2), I(3)}).positions, (std::vector<int32_t>{3, 0, 3}));
  // Fewer values than fields: the output ends before the first unused field.
  UsingRun r = run("## and ##", {I(1)});
  EXPECT_EQ(r.output, " 1 and ");
  EXPECT_EQ(r.positions, (std::vector<int32_t>{7}));
}

struct ErrorCase {
  std::string format;
  std::vector<UsingValue> values;
  std::string expected_output;
  int32_t error;
  std::vector<int32_t> positions;
};

TEST_F(PrintUsing, ErrorsKeepTheTextMadeBeforeThem) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<ErrorCase> cases = {
      {"Total: ###", {T("x")}, "Total: ", 13, {0}},
      {"Name: &", {I(1)}, "Name: ", 13, {0}},
      {"no field", {I(1)}, "no field", 5, {0}},
      {"", {S(1)}, "", 5, {0}},
      // A value type meeting the wrong field after a wrap-around.
      {"## &", {I(1), I(2)}, " 1 ", 13, {3, 0}},
      {"x##", {S(inf)}, "", 5, {0}},
      {"x##", {D(std::nan(""))}, "", 5, {0}},
      {"x##", {F(-std::numeric_limits<long double>::infinity())}, "", 5, {0}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE("format \"" + c.format + "\"");
    UsingRun r = run(c.format, c.values);
    EXPECT_EQ(r.output, c.expected_output);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.positions, c.positions);
  }
}

TEST_F(PrintUsing, DoesNothingWhileAnErrorIsPending) {
  StringDescriptor* output = variable("kept");
  StringDescriptor* format = variable("###");
  shared_flags.pending_error = 9;
  EXPECT_EQ(rt_print_using_int64(format, 5, 2, output), 0);
  EXPECT_EQ(rt_print_using_single(format, 5, 2, output), 0);
  EXPECT_EQ(rt_print_using(format, 2, output, temp("x")), 0);
  EXPECT_EQ(bytes_of(output), "kept");
  EXPECT_EQ(shared_flags.pending_error.load(), 9);
}

TEST_F(PrintUsing, OutputOwnsItsTextAndNoTemporaryOutlivesTheStatement) {
  StringDescriptor* output = variable("");
  StringDescriptor* format = variable(" ###:##.###");
  uint32_t before = temp_count();
  int32_t position = rt_print_using_single(format, 29, 0, output);
  position = rt_print_using_single(format, 59.5f, position, output);
  EXPECT_EQ(position, 0);
  EXPECT_FALSE(output->temporary);
  EXPECT_EQ(temp_count(), before);
  rt_temp_cleanup(before, 0);
  EXPECT_EQ(bytes_of(output), "  29:59.500");
  // A temporary string value is kept for the clean-up, not released early.
  StringDescriptor* value = temp("AB");
  rt_print_using(variable("&"), 0, output, value);
  EXPECT_EQ(bytes_of(value), "AB");
  EXPECT_EQ(temp_count(), before + 1);
}

// The digit form is made from only as many places as the value's exact
// decimal expansion needs; it must match the full 256-digit expansion.
TEST(PrintUsingDigits, ShortFormMatchesTheFullExpansion) {
  std::mt19937_64 random(17);
  std::vector<double> values = {0.1,         1.0 / 3.0, 59.5, 1e-300, 4.9e-324, 1.7976931348623157e308,
                                123456789.0, 0.0,       -2.5, 1e22,   1e23,     9007199254740993.0};
  for (int k = 0; k < 3000; ++k) {
    uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
    values.push_back(static_cast<float>(random() % 100000) / 64.0f + static_cast<float>(k) * 1e-3f);
  }
  for (double v : values) {
    char text[300];
    std::snprintf(text, sizeof text, "% .255E", v);
    std::string digits;
    const char* p = text + 1;
    for (; *p != 'E'; ++p)
      if (*p != '.') digits += *p;
    int exponent = std::atoi(p + 1) - 255;
    while (digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++exponent;
    }
    if (digits == "0") exponent = 0;

    DigitForm form;
    ASSERT_TRUE(digits_from_double(v, 'D', form));
    SCOPED_TRACE(text);
    EXPECT_EQ(std::string(form.digits, static_cast<size_t>(form.count)), digits);
    EXPECT_EQ(form.exponent, exponent);
    EXPECT_EQ(form.negative, v < 0);
  }
}

// Whole extended values across the exponent range against their exact
// expansion: every digit up to the store's 1,023, no zeros stored at the end.
TEST(PrintUsingDigits, ExtendedFormHoldsEveryIntegerDigit) {
  std::mt19937_64 random(13);
  std::vector<long double> values = {0x1p63L,  0x1p64L - 1, 1e256L,
                                     1e300L,   0x1p3000L,   1e1023L,
                                     -1e1024L, 0x1p16383L,  std::numeric_limits<long double>::max()};
  for (int k = 0; k < 200; ++k) {
    // A full 64-bit significand scaled anywhere up to the largest value.
    auto significand = static_cast<long double>(random() | uint64_t{1} << 63);
    long double v = std::ldexp(significand, static_cast<int>(random() % 16321));
    values.push_back(k % 2 ? -v : v);
  }
  for (long double v : values) {
    const std::string stored = as_stored(exact_digits(v));
    const std::string digits = stored.substr(0, stored.find_last_not_of('0') + 1);
    SCOPED_TRACE(digits.substr(0, 40) + "... of " + std::to_string(stored.size()) + " digits");
    DigitForm form;
    ASSERT_TRUE(digits_from_extended(v, form));
    EXPECT_EQ(std::string(form.digits, static_cast<size_t>(form.count)), digits);
    EXPECT_EQ(form.exponent, static_cast<int32_t>(stored.size() - digits.size()));
    EXPECT_EQ(form.negative, v < 0);
    EXPECT_EQ(form.exponent_letter, 'F');
  }
}

}  // namespace
}  // namespace string_function_tests
