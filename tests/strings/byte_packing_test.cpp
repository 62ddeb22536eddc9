// MKI$/CVI and the rest of the byte-packing family, and the Microsoft Binary
// Format conversions behind MKSMBF$/CVSMBF and MKDMBF$/CVDMBF.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "runtime/strings/mbf_conversion.h"
#include "string_function_fixture.h"

namespace string_function_tests {
namespace {

// Checks packing numbers into strings and back at two levels. The rt_ functions work on string
// descriptors and report failure as an empty string or zero with error 5, while the MBF
// conversions beneath work on plain byte arrays and their encoders return a success flag. The hex
// helpers print bytes in memory order, so the tables can state an encoding exactly. Fixed
// encodings pin the layout, and round trips then compare the two directions, which alone would
// miss a mistake shared by both.
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: where char is signed, a byte such as 0xC8 would turn negative and
  // index before the digit table. As unsigned it splits into 12 and 8, giving "C8".
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string hex(const uint8_t* bytes, int count) {
  // The explicit count keeps zero bytes, which would end a string built from the pointer alone.
  return hex(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)));
}

using BytePackingTest = StringFixture;

TEST_F(BytePackingTest, PackedBytesAreLittleEndian) {
  // Pads the extended case: 10 bytes of value and 22 zero bytes make the 32 bytes that unpacking
  // demands.
  auto zeros = [](int count) {
    std::string out;
    for (int i = 0; i < count; i++) out += " 00";
    return out;
  };
  struct Case {
    const char* name;
    // Held as a function so that the string is created inside the loop, under its own trace name,
    // and not while the table is built.
    std::function<StringDescriptor*()> pack;
    std::string expected;  // hex
  };
  // The low byte comes first: 258 is 0x0102 and packs as 02 01. Bit fields keep only their low
  // bits and round up to whole bytes, so 0xABCD in 12 bits becomes 0xBCD, packed as CD 0B, and -1
  // in 3 bits becomes 07 with the unused bits zero.
  const Case cases[] = {
      {"byte -1", [] { return rt_mk_byte(-1); }, "FF"},
      {"unsigned byte 200", [] { return rt_mk_unsigned_byte(200); }, "C8"},
      {"MKI$(-2)", [] { return rt_mki(-2); }, "FE FF"},
      {"MKI$(258)", [] { return rt_mki(258); }, "02 01"},
      {"unsigned integer 65535", [] { return rt_mk_unsigned_integer(65535); }, "FF FF"},
      {"MKL$", [] { return rt_mkl(0x12345678); }, "78 56 34 12"},
      {"MKL$(-1)", [] { return rt_mkl(-1); }, "FF FF FF FF"},
      {"unsigned long", [] { return rt_mk_unsigned_long(0x80000001u); }, "01 00 00 80"},
      {"integer64", [] { return rt_mk_integer64(-0x0102030405060708LL); }, "F8 F8 F9 FA FB FC FD FE"},
      {"unsigned integer64", [] { return rt_mk_unsigned_integer64(0x8877665544332211ULL); },
       "11 22 33 44 55 66 77 88"},
      {"offset", [] { return rt_mk_offset(1); }, "01 00 00 00 00 00 00 00"},
      {"unsigned offset", [] { return rt_mk_unsigned_offset(~uint64_t{0}); }, "FF FF FF FF FF FF FF FF"},
      {"MKS$(1)", [] { return rt_mks(1.0f); }, "00 00 80 3F"},
      {"MKS$(-2.5)", [] { return rt_mks(-2.5f); }, "00 00 20 C0"},
      {"MKD$(1)", [] { return rt_mkd(1.0); }, "00 00 00 00 00 00 F0 3F"},
      {"extended 1", [] { return rt_mk_float(1.0L); }, "00 00 00 00 00 00 00 80 FF 3F" + zeros(22)},
      {"bit field -1 of 3 bits", [] { return rt_mk_bit(-1, 3); }, "07"},
      {"bit field 0x1FF of 9 bits", [] { return rt_mk_bit(0x1FF, 9); }, "FF 01"},
      {"unsigned bit field of 12 bits", [] { return rt_mk_unsigned_bit(0xABCD, 12); }, "CD 0B"},
      {"bit field of 64 bits", [] { return rt_mk_bit(-2, 64); }, "FE FF FF FF FF FF FF FF"},
      {"MKSMBF$(1)", [] { return rt_mksmbf(1.0f); }, "00 00 00 81"},
      {"MKDMBF$(-1)", [] { return rt_mkdmbf(-1.0); }, "00 00 00 00 00 00 80 81"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringDescriptor* s = c.pack();
    EXPECT_EQ(hex(bytes_of(s)), c.expected);
    EXPECT_TRUE(s->temporary);
  }
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
}

TEST_F(BytePackingTest, UnpackingReadsTheFirstBytes) {
  // Longer strings than needed: only the leading bytes count.
  StringDescriptor* s = literal(std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x55", 9));
  // Since the low byte comes first, the leading FE followed by FF bytes reads as -2 at each signed
  // width. The ninth byte, 0x55, would spoil the result if a read started from the end or ran past
  // 8 bytes.
  EXPECT_EQ(rt_cv_byte(s), -2);
  EXPECT_EQ(rt_cv_unsigned_byte(s), 254);
  EXPECT_EQ(rt_cvi(s), -2);
  EXPECT_EQ(rt_cv_unsigned_integer(s), 65534);
  EXPECT_EQ(rt_cvl(s), -2);
  EXPECT_EQ(rt_cv_unsigned_long(s), 0xFFFFFFFEu);
  EXPECT_EQ(rt_cv_integer64(s), -2);
  EXPECT_EQ(rt_cv_unsigned_offset(s), 0xFFFFFFFFFFFFFFFEull);
  EXPECT_EQ(rt_cv_offset(s), -2);
  EXPECT_EQ(rt_cv_unsigned_integer64(s), 0xFFFFFFFFFFFFFFFEull);
  // None of the ten reads above consumes its argument, which is what lets one descriptor serve
  // them all.
  EXPECT_EQ(s->temporary, 1) << "kept for the clean-up";
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
}

// Exact equality is right even for values like 1/3 that binary cannot hold: the value is rounded
// once, before packing, and the bytes must preserve that result. Infinity is tried only with the
// IEEE form, because MBF has no encoding for it.
TEST_F(BytePackingTest, FloatsRoundTrip) {
  EXPECT_EQ(rt_cvs(rt_mks(-1.25e-3f)), -1.25e-3f);
  EXPECT_EQ(rt_cvd(rt_mkd(6.02214076e23)), 6.02214076e23);
  EXPECT_EQ(rt_cv_float(rt_mk_float(-1.0L / 3)), -1.0L / 3);
  EXPECT_EQ(rt_cvsmbf(rt_mksmbf(-1.25e-3f)), -1.25e-3f);
  EXPECT_EQ(rt_cvdmbf(rt_mkdmbf(1.0 / 3)), 1.0 / 3);
  EXPECT_TRUE(std::isinf(rt_cvs(rt_mks(INFINITY))));
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
}

TEST_F(BytePackingTest, BitFields) {
  struct Case {
    std::string bytes;
    int32_t width;
    int64_t signed_value;
    uint64_t unsigned_value;
  };
  // The top bit of the field is the sign. Bytes 00 08 in 12 bits are 0x800, so the unsigned value
  // is 2048 and the signed one 2048 - 4096 = -2048. FF 00 in 9 bits has bit 8 clear and stays 255.
  // Width 64 is a case of its own, since shifting a 64-bit value by 64 is undefined in C++.
  // Strings holding zero bytes need an explicit length.
  const Case cases[] = {
      {"\x07", 3, -1, 7},
      {"\x03", 3, 3, 3},
      {"\xFF", 3, -1, 7},       // bits above the field are ignored
      {"\xFF\x01", 9, -1, 511},
      {std::string("\xFF\x00", 2), 9, 255, 255},
      {std::string("\x00\x08", 2), 12, -2048, 2048},
      {std::string(8, '\xFF'), 64, -1, ~uint64_t{0}},
      {std::string("\x00\x00\x00\x00\x00\x00\x00\x80", 8), 64, INT64_MIN, uint64_t{1} << 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.bytes) + " as " + std::to_string(c.width) + " bits");
    StringDescriptor* s = literal(c.bytes);
    EXPECT_EQ(rt_cv_bit(s, c.width), c.signed_value);
    EXPECT_EQ(rt_cv_unsigned_bit(s, c.width), c.unsigned_value);
    EXPECT_EQ(shared_flags.pending_error.load(), 0);
  }
  // -5 in 7 bits is 128 - 5 = 123, or 0x7B. Bit 6 is set, so unpacking subtracts 128 again.
  EXPECT_EQ(rt_cv_bit(rt_mk_bit(-5, 7), 7), -5);
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
}

TEST_F(BytePackingTest, ShortStringsAndBadWidthsRaiseIllegalFunctionCall) {
  struct Case {
    const char* name;
    // Returning double lets one table hold integer and floating readers. Results are compared only
    // with 0, so the precision lost from 64-bit values does not matter.
    std::function<double(StringDescriptor*)> unpack;
    // Smallest accepted length in bytes. Bit fields round up: 9 bits need 2 bytes and 17 need 3.
    int needs;
  };
  const Case cases[] = {
      {"byte", [](auto s) { return rt_cv_byte(s); }, 1},
      {"unsigned byte", [](auto s) { return rt_cv_unsigned_byte(s); }, 1},
      {"CVI", [](auto s) { return rt_cvi(s); }, 2},
      {"unsigned integer", [](auto s) { return rt_cv_unsigned_integer(s); }, 2},
      {"CVL", [](auto s) { return rt_cvl(s); }, 4},
      {"unsigned long", [](auto s) { return rt_cv_unsigned_long(s); }, 4},
      {"integer64", [](auto s) { return double(rt_cv_integer64(s)); }, 8},
      {"unsigned integer64", [](auto s) { return double(rt_cv_unsigned_integer64(s)); }, 8},
      {"offset", [](auto s) { return double(rt_cv_offset(s)); }, 8},
      {"unsigned offset", [](auto s) { return double(rt_cv_unsigned_offset(s)); }, 8},
      {"CVS", [](auto s) { return rt_cvs(s); }, 4},
      {"CVD", [](auto s) { return rt_cvd(s); }, 8},
      {"extended", [](auto s) { return double(rt_cv_float(s)); }, 32},
      {"bit field of 9", [](auto s) { return double(rt_cv_bit(s, 9)); }, 2},
      {"unsigned bit field of 17", [](auto s) { return double(rt_cv_unsigned_bit(s, 17)); }, 3},
      {"CVSMBF", [](auto s) { return rt_cvsmbf(s); }, 4},
      {"CVDMBF", [](auto s) { return rt_cvdmbf(s); }, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_errors();
    // One byte too few must fail, which for the one-byte readers means the empty string. The
    // filler 0x41 is non-zero, so the zero can only come from the failure.
    EXPECT_EQ(c.unpack(literal(std::string(c.needs - 1, '\x41'))), 0);
    EXPECT_EQ(shared_flags.pending_error.load(), 5);
    clear_errors();
    EXPECT_NE(c.unpack(literal(std::string(c.needs, '\x41'))), 0);
    EXPECT_EQ(shared_flags.pending_error.load(), 0);
  }
  // These widths lie just outside the valid 1 to 64.
  for (int32_t width : {0, -1, 65}) {
    SCOPED_TRACE(width);
    clear_errors();
    EXPECT_EQ(rt_mk_bit(1, width)->length, 0);
    EXPECT_EQ(shared_flags.pending_error.load(), 5);
    clear_errors();
    // Nine bytes would be enough even for 65 bits, so the error comes from the width and not from
    // a short string.
    EXPECT_EQ(rt_cv_unsigned_bit(literal(std::string(9, '\xFF')), width), 0u);
    EXPECT_EQ(shared_flags.pending_error.load(), 5);
  }
}

TEST_F(BytePackingTest, UnrepresentableMbfValuesRaiseIllegalFunctionCall) {
  // 2^127 is the first power of two beyond the largest MBF value, (1 - 2^-24) * 2^127. All entries
  // can be cast to float unchanged, so both functions receive the same value.
  const double values[] = {NAN, INFINITY, -INFINITY, std::ldexp(1.0, 127), -FLT_MAX};
  for (double v : values) {
    SCOPED_TRACE(v);
    clear_errors();
    EXPECT_EQ(rt_mksmbf(static_cast<float>(v))->length, 0);
    EXPECT_EQ(shared_flags.pending_error.load(), 5);
    clear_errors();
    EXPECT_EQ(rt_mkdmbf(v)->length, 0);
    EXPECT_EQ(shared_flags.pending_error.load(), 5);
  }
  clear_errors();
  // Kept out of the loop because DBL_MAX lies outside the range of float, and that cast would be
  // undefined.
  EXPECT_EQ(rt_mkdmbf(DBL_MAX)->length, 0);
  EXPECT_EQ(shared_flags.pending_error.load(), 5);
}

// Encodings worked out by hand from the layout: value = 0.1f * 2^(e - 128).
TEST(MbfConversion, SingleEncodings) {
  struct Case {
    float value;
    const char* mbf;  // hex, file order
  };
  // The leading fraction bit is implied and its place holds the sign. For 10 = 0.625 * 2^4 the
  // exponent byte is 128 + 4 = 0x84; 0.625 is binary .101, and without the implied bit the rest
  // gives 0x20. The sign of -1 sets 0x80 in the same byte.
  const Case cases[] = {
      {1.0f, "00 00 00 81"},
      {-1.0f, "00 00 80 81"},
      {0.5f, "00 00 00 80"},
      {10.0f, "00 00 20 84"},
      {0.1f, "CD CC 4C 7D"},
      {0.0f, "00 00 00 00"},
      {-0.0f, "00 00 00 00"},
      {std::ldexp(1.0f, -128), "00 00 00 01"},              // smallest MBF value, an IEEE denormal
      {std::ldexp(1.0f - std::ldexp(1.0f, -24), 127), "FF FF 7F FF"},  // largest
      {std::ldexp(1.0f, -129), "00 00 00 00"},              // below the range: zero
      {FLT_MIN, "00 00 00 03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The filler exposes any byte the encoder leaves unwritten, above all for the zero results.
    uint8_t mbf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_TRUE(ieee_to_mbf_single(c.value, mbf));
    EXPECT_EQ(hex(mbf, 4), c.mbf);
    // Inputs below the range were flushed to zero and cannot come back, so only representable
    // values are decoded.
    if (c.value != 0 && std::fabs(c.value) >= std::ldexp(1.0f, -128)) {
      EXPECT_EQ(mbf_single_to_ieee(mbf), c.value);
    }
  }
}

TEST(MbfConversion, DoubleEncodings) {
  struct Case {
    double value;
    const char* mbf;
  };
  const Case cases[] = {
      {1.0, "00 00 00 00 00 00 00 81"},
      {-10.0, "00 00 00 00 00 00 A0 84"},
      {0.1, "D0 CC CC CC CC CC 4C 7D"},   // IEEE significand 0x1999999999999A, moved up 3 bits
      {-0.0, "00 00 00 00 00 00 00 00"},
      {1e-300, "00 00 00 00 00 00 00 00"},  // far below the MBF range
      {std::ldexp(1.0, -128), "00 00 00 00 00 00 00 01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t mbf[8];
    // Underflow counts as success with an all-zero result, unlike values that are too large, which
    // the functions above refuse.
    ASSERT_TRUE(ieee_to_mbf_double(c.value, mbf));
    EXPECT_EQ(hex(mbf, 8), c.mbf);
    if (c.value != 0 && std::fabs(c.value) >= std::ldexp(1.0, -128)) {
      EXPECT_EQ(mbf_double_to_ieee(mbf), c.value);
    }
  }
}

TEST(MbfConversion, DecodingRoundsTheLongFractionToNearestEven) {
  struct Case {
    uint64_t fraction;  // the 55 stored fraction bits, for a value near 1
    double expected;
  };
  // A double keeps 52 fraction bits, so one step near 1 equals 8 units of the 55-bit fraction. 4
  // is half a step and drops to the even 0; 12 is one and a half and rises to 16, which is 2^-51;
  // 5 is past half and rises to 8.
  const Case cases[] = {
      {1, 1.0},                                        // 1 + 2^-55: below half an ulp
      {4, 1.0},                                        // 1 + 2^-53: a tie, to even
      {12, 1.0 + std::ldexp(1.0, -51)},                // 1 + 3 * 2^-53: a tie, to even
      {5, 1.0 + std::ldexp(1.0, -52)},                 // just past the tie
      {(uint64_t{1} << 55) - 1, 2.0},                  // carries into the next power of two
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    uint8_t mbf[8];
    // The low byte goes first. A 55-bit fraction leaves the top bit of byte 6 clear, so the sign
    // stays positive.
    for (int i = 0; i < 7; i++) mbf[i] = static_cast<uint8_t>(c.fraction >> (8 * i));
    mbf[7] = 0x81;
    EXPECT_EQ(mbf_double_to_ieee(mbf), c.expected);
  }
}

TEST(MbfConversion, ZeroExponentIsZeroWhateverTheOtherBits) {
  const uint8_t single[4] = {0xFF, 0xFF, 0xFF, 0x00};
  const uint8_t dbl[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(mbf_single_to_ieee(single), 0.0f);
  // Needed because -0.0 == 0.0 is true; the set sign bit in the input must not survive.
  EXPECT_FALSE(std::signbit(mbf_single_to_ieee(single)));
  EXPECT_EQ(mbf_double_to_ieee(dbl), 0.0);
}

// Every float and double inside the MBF range survives a round trip: MBF has
// at least as many fraction bits as either IEEE type.
TEST(MbfConversion, RandomValuesRoundTrip) {
  // A fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937_64 random(20240611);
  // With a fraction from 0.5 up to 1 these are MBF exponents 1 to 254. Stopping at 126 leaves room
  // for the float cast below: a value rounded up to a power of two reaches 2^126 at most, still
  // inside the range.
  std::uniform_int_distribution<int> exponent(-127, 126);
  std::uniform_real_distribution<double> fraction(0.5, 1.0);
  for (int i = 0; i < 20000; i++) {
    double d = std::ldexp(fraction(random), exponent(random));
    if (random() & 1) d = -d;
    uint8_t mbf8[8];
    ASSERT_TRUE(ieee_to_mbf_double(d, mbf8)) << d;
    ASSERT_EQ(mbf_double_to_ieee(mbf8), d);

    // The cast may round, so the single round trip is compared with f and not with d.
    float f = static_cast<float>(d);
    if (std::fabs(f) < std::ldexp(1.0f, -128)) continue;
    uint8_t mbf4[4];
    ASSERT_TRUE(ieee_to_mbf_single(f, mbf4)) << f;
    ASSERT_EQ(mbf_single_to_ieee(mbf4), f);
  }
}

}  // namespace
}  // namespace string_function_tests
