// STR$ of every numeric type: the exact texts, and that each result is a
// temporary that the statement's clean-up takes away.
#include "runtime/strings/number_to_text.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "string_function_fixture.h"

namespace string_function_tests {
namespace {

// Sends a table of numbers through the rt_str_ function for their type and compares the exact
// text. A TextCase keeps its value in the signed, unsigned or floating field, and str_of() picks
// the function by type and narrows the value to its parameter. The remaining tests cover a pending
// error, the count of temporaries and the longest texts. A new type needs an enumerator, a case in
// str_of() and rows in the table.
enum class Type { int8, int16, int32, int64, uint8, uint16, uint32, uint64, single, dbl, extended };

// Separate integer fields keep 64-bit limits such as UINT64_MAX exact, whatever precision long
// double has. Only the field that belongs to the type is read.
struct TextCase {
  Type type;
  int64_t i;
  uint64_t u;
  long double f;
  std::string expected;
};

// These three builders fill the unused value fields with 0, so a table row names just one value.
TextCase signed_case(Type t, int64_t v, std::string expected) { return {t, v, 0, 0, expected}; }
TextCase unsigned_case(Type t, uint64_t v, std::string expected) { return {t, 0, v, 0, expected}; }
TextCase float_case(Type t, long double v, std::string expected) { return {t, 0, 0, v, expected}; }

// The casts undo the widening done when the row was built. A float stored as long double comes
// back unchanged, so rt_str_single sees the original value.
StringDescriptor* str_of(const TextCase& c) {
  switch (c.type) {
    case Type::int8:
      return rt_str_int8(static_cast<int8_t>(c.i));
    case Type::int16:
      return rt_str_int16(static_cast<int16_t>(c.i));
    case Type::int32:
      return rt_str_int32(static_cast<int32_t>(c.i));
    case Type::int64:
      return rt_str_int64(c.i);
    case Type::uint8:
      return rt_str_uint8(static_cast<uint8_t>(c.u));
    case Type::uint16:
      return rt_str_uint16(static_cast<uint16_t>(c.u));
    case Type::uint32:
      return rt_str_uint32(static_cast<uint32_t>(c.u));
    case Type::uint64:
      return rt_str_uint64(c.u);
    case Type::single:
      return rt_str_single(static_cast<float>(c.f));
    case Type::dbl:
      return rt_str_double(static_cast<double>(c.f));
    case Type::extended:
      return rt_str_float(c.f);
  }
  return nullptr;
}

const std::vector<TextCase>& text_cases() {
  const float inf = std::numeric_limits<float>::infinity();
  // Non-negative numbers get a leading space where the minus would stand, and a zero before the
  // decimal point is dropped. Singles show at most 7 digits: 1234567 prints in full, while
  // 12345678 is rounded to 1.234568E+07. Small values stay plain while their decimals fit:
  // .0000001 uses seven places, but 0.01234567 would need eight and becomes 1.234567E-02. Doubles
  // and extended values use D as the exponent letter. A change to double rounding must keep both
  // 3.3 * 3 as 9.9 and 9.999999999999998 with all its digits.
  static const std::vector<TextCase> cases = {
      signed_case(Type::int32, 5, " 5"),
      signed_case(Type::int32, -5, "-5"),
      signed_case(Type::int32, 0, " 0"),
      signed_case(Type::int8, -128, "-128"),
      signed_case(Type::int16, -32768, "-32768"),
      signed_case(Type::int32, INT32_MIN, "-2147483648"),
      signed_case(Type::int64, INT64_MIN, "-9223372036854775808"),
      signed_case(Type::int64, INT64_MAX, " 9223372036854775807"),
      unsigned_case(Type::uint8, 255, " 255"),
      unsigned_case(Type::uint16, 65535, " 65535"),
      unsigned_case(Type::uint32, 4294967295u, " 4294967295"),
      unsigned_case(Type::uint64, UINT64_MAX, " 18446744073709551615"),

      float_case(Type::single, 29.5f, " 29.5"),
      float_case(Type::single, 100.0f, " 100"),
      float_case(Type::single, 1234567.0f, " 1234567"),
      float_case(Type::single, 12345678.0f, " 1.234568E+07"),
      float_case(Type::single, 10000000.0f, " 1E+07"),
      float_case(Type::single, 0.0001f, " .0001"),
      float_case(Type::single, 0.0000001f, " .0000001"),
      float_case(Type::single, 0.00000001f, " 1E-08"),
      float_case(Type::single, 0.01234567f, " 1.234567E-02"),
      float_case(Type::single, -1.5E+10f, "-1.5E+10"),
      float_case(Type::single, 0.0f, " 0"),
      float_case(Type::single, -0.0f, " 0"),
      float_case(Type::single, 0.5f, " .5"),
      float_case(Type::single, -0.25f, "-.25"),
      float_case(Type::single, 1.0f / 3.0f, " .3333333"),
      float_case(Type::single, 2.0f / 3.0f, " .6666667"),
      float_case(Type::single, 9999999.0f, " 9999999"),
      float_case(Type::single, FLT_MAX, " 3.402823E+38"),
      float_case(Type::single, 1.4e-45f, " 1.401298E-45"),
      float_case(Type::single, -inf, "-INF"),

      float_case(Type::dbl, 0.1, " .1"),
      float_case(Type::dbl, 0.7, " .7"),
      float_case(Type::dbl, -0.5, "-.5"),
      float_case(Type::dbl, 1e20, " 1D+20"),
      float_case(Type::dbl, 1e300, " 1D+300"),
      float_case(Type::dbl, 1e-300, " 1D-300"),
      float_case(Type::dbl, -2.5e-20, "-2.5D-20"),
      float_case(Type::dbl, 123456789012345.0, " 123456789012345"),
      float_case(Type::dbl, 1e15, " 1000000000000000"),
      float_case(Type::dbl, 1e16, " 1D+16"),
      float_case(Type::dbl, 3.3 * 3, " 9.9"),
      float_case(Type::dbl, 0.9999999999999999, " 1"),
      float_case(Type::dbl, 9.999999999999998, " 9.999999999999998"),
      float_case(Type::dbl, 1.0 / 3.0, " .3333333333333333"),
      float_case(Type::dbl, 1e-17, " 1D-17"),
      float_case(Type::dbl, 0.0, " 0"),
      float_case(Type::dbl, std::nan(""), " NAN"),

      float_case(Type::extended, 0.1L, " .1"),
      float_case(Type::extended, -1e20L, "-1D+20"),
  };
  return cases;
}

class NumberToText : public StringFixture {};

TEST_F(NumberToText, EveryTypeGivesItsTextAsATemporary) {
  for (const TextCase& c : text_cases()) {
    SCOPED_TRACE(c.expected);
    StringDescriptor* s = str_of(c);
    EXPECT_EQ(bytes_of(s), c.expected);
    EXPECT_TRUE(s->temporary);
    EXPECT_NE(s->temp_index, 0u);
  }
  // One check after the loop is enough, since nothing in it clears an error raised by an earlier
  // case.
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
}

TEST_F(NumberToText, RunsWhileAnErrorIsPending) {
  // Set by hand so that an integer and a floating conversion both have to deliver their full text,
  // not an empty result, despite the error.
  shared_flags.pending_error = 5;
  EXPECT_EQ(bytes_of(rt_str_int32(-7)), "-7");
  EXPECT_EQ(bytes_of(rt_str_single(2.5f)), " 2.5");
}

TEST_F(NumberToText, CleanupReleasesEveryResult) {
  // Counted from the current level, so the test does not depend on how many temporaries the
  // fixture already holds.
  uint32_t before = temp_count();
  // Two conversions in three rounds give the 6 extra temporaries expected below. The returned
  // pointers are dropped, because the clean-up finds the strings through the list of temporaries.
  for (int k = 0; k < 3; ++k) {
    rt_str_double(1.0 / 7.0);
    rt_str_uint64(k);
  }
  EXPECT_EQ(temp_count(), before + 6);
  // The saved count acts as a mark: temporaries added after it are released and earlier ones stay.
  rt_temp_cleanup(before, 0);
  EXPECT_EQ(temp_count(), before);
}

// The writers runtime code uses directly never pass their stated capacity.
TEST(NumberToTextWriters, LongestTextsFitTheirCapacity) {
  char text[64];
  // INT64_MIN is the longest signed value, a minus and 19 digits, and UINT64_MAX has the most
  // unsigned digits, so both must fill the capacity exactly. The floating checks use values with a
  // sign, many digits and a negative exponent, and require only that the limit is not passed.
  EXPECT_EQ(int_to_text(INT64_MIN, text), int_text_capacity);
  EXPECT_EQ(uint_to_text(UINT64_MAX, text), uint_text_capacity);
  EXPECT_LE(single_to_text(-1.17549435e-38f, text), single_text_capacity);
  EXPECT_LE(double_to_text(-2.2250738585072014e-308, text), double_text_capacity);
  EXPECT_LE(double_to_text(-1.0 / 3.0 * 1e-16, text), double_text_capacity);
}

}  // namespace
}  // namespace string_function_tests
