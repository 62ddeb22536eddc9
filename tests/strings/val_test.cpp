// VAL: decimal numbers with exponents, radix prefixes, where the number ends,
// overflow, and that the argument is left for the clean-up.
#include "runtime/strings/val.h"

#include <cmath>
#include <cstdlib>

#include "string_function_fixture.h"

namespace string_function_tests {
namespace {

// Passes texts to the number reader and compares the long double results exactly, without a
// tolerance, so an error in the last bit fails. Tables of cases run through val_of, which needs no
// string descriptor, and each case also checks the shared pending error, which has to be reset
// before it. The last test goes through rt_val with real descriptors to check what happens to the
// argument.
struct ValCase {
  std::string text;
  long double expected;
  int32_t error = 0;
};

long double val_of(const std::string& text) {
  // The length is passed on its own, so the reader gets its end from the count and not from a
  // terminating zero.
  return val_text(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

TEST(Val, ReadsTheLeadingNumber) {
  const std::vector<ValCase> cases = {
      {"", 0},
      {"12abc", 12},
      {"1 2 3", 123},
      {"\t -3", -3},
      {"+7", 7},
      {"--5", 0},
      {"5-", 5},
      {"1,000", 1},
      {"1.5.5", 1.5L},
      {".", 0},
      {"-0", 0},
      {"abc", 0},
      {"00012", 12},
      {".005", 0.005L},
      {"0.05", 0.05L},
      {"-12.5", -12.5L},
      {"12.5E-3", 0.0125L},
      {"1.5D2", 150},
      {"0.5e-3", 0.0005L},
      {"1e", 1},
      {"1e+", 1},
      {"1E-2x", 0.01L},
      {"1e5e3", 100000},
      {"1E+-3", 1},
      {"2 e 3", 2000},
      {"1E0000000000000000000002", 100},
      {"123456789012345678", 123456789012345678.0L},
      {"-123456789012345678", -123456789012345678.0L},
      {"1234567890123456789", 1234567890123456789.0L},
      {"12345678901234567891", 12345678901234567891.0L},
      {"1.0", 1},
  };
  for (const ValCase& c : cases) {
    SCOPED_TRACE("VAL(\"" + c.text + "\")");
    // Reset before each case, so the check below shows that malformed text such as "--5" or "1e+"
    // ends the number without raising an error.
    shared_flags.pending_error = 0;
    EXPECT_EQ(val_of(c.text), c.expected);
    EXPECT_EQ(shared_flags.pending_error.load(), 0);
  }
  clear_errors();
}

TEST(Val, ReadsRadixPrefixes) {
  // 64 ones fill all 64 bits, which read as a signed value give -1. One more digit overflows and
  // gives 0 with error 6, while leading zeros do not count towards the limit.
  const std::string ones(64, '1');
  const std::vector<ValCase> cases = {
      {"&H10", 16},
      {"&hff", 255},
      {"  &H10", 16},
      {"&B101", 5},
      {"&O17", 15},
      {"&o777", 511},
      {"&H1G", 1},
      {"&H", 0},
      {"&H1", 1},
      {"&X12", 0},
      {"& H1", 0},
      {"1&H10", 1},
      {"-&H10", 0},
      {"&HFFFFFFFFFFFFFFFF", -1},
      {"&H7FFFFFFFFFFFFFFF", 9223372036854775807.0L},
      {"&H000000000000000001", 1},
      {"&B" + ones, -1},
      {"&O1777777777777777777777", -1},
      {"&H10000000000000000", 0, 6},
      {"&B1" + ones, 0, 6},
      {"&O2000000000000000000000", 0, 6},
  };
  for (const ValCase& c : cases) {
    SCOPED_TRACE("VAL(\"" + c.text + "\")");
    // An overflow case leaves its error pending, and it would be taken for an error of the next
    // case.
    clear_errors();
    EXPECT_EQ(val_of(c.text), c.expected);
    EXPECT_EQ(shared_flags.pending_error.load(), c.error);
  }
  clear_errors();
}

// Beyond 18 digits the number is rebuilt as text and read by the C library,
// so a long mantissa must still give the correctly rounded value.
TEST(Val, LongMantissasRoundLikeTheTextReader) {
  const std::vector<std::string> texts = {
      "1" + std::string(300, '0'),
      "0." + std::string(40, '0') + "123456789012345678901234567890",
      "3.14159265358979323846264338327950288419716939937510",
      "-2.7182818284590452353602874713526624977572470937e-250",
      "1" + std::string(400, '1'),
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    // The C library's own reading of the whole text is the reference, so rounding twice on the way
    // would show as a difference.
    EXPECT_EQ(val_of(t), std::strtold(t.c_str(), nullptr));
  }
}

TEST(Val, OutOfRangeExponentsGiveInfinityOrZero) {
  EXPECT_EQ(val_of("1E5000"), HUGE_VALL);
  EXPECT_EQ(val_of("-1E5000"), -HUGE_VALL);
  // An exponent too small for a long double gives plain zero. Ending at 18 exponent digits also
  // keeps the exponent within 64 bits.
  EXPECT_EQ(val_of("1E-5000"), 0);
  // 18 exponent digits are read; a 19th ends the number.
  EXPECT_EQ(val_of("1E-1000000000000000000"), 0);
}

class ValDescriptors : public StringFixture {};

TEST_F(ValDescriptors, KeepsItsArgumentAndIgnoresAPendingError) {
  StringDescriptor* s = temp("  42.5 apples");
  uint32_t count = temp_count();
  // An error left by earlier work must not stop the conversion or change its result.
  shared_flags.pending_error = 9;
  EXPECT_EQ(rt_val(s), 42.5L);
  // The same count and the same bytes show that rt_val did not release its temporary argument;
  // that is left to the caller's clean-up.
  EXPECT_EQ(temp_count(), count);
  EXPECT_EQ(bytes_of(s), "  42.5 apples");
  EXPECT_EQ(rt_val(empty_string), 0);
  EXPECT_EQ(rt_val(literal("&B11")), 3);
}

}  // namespace
}  // namespace string_function_tests
