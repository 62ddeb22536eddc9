// MKI$/CVI and the rest of the byte-packing family: numbers to and from the
// little-endian bytes of a string, as random-access file records hold them.
#include <bit>
#include <cstring>
#include <limits>

#include "runtime/core/errors.h"
#include "runtime/core/shared_flags.h"
#include "runtime/strings/mbf_conversion.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_storage.h"

namespace {

constexpr int error_illegal_function_call = 5;

// The extended float travels as the x87 80-bit value, padded to 32 bytes.
constexpr int extended_value_bytes = 10;
// Only the first 10 of these bytes carry the value; the other 22 are written as zero.
constexpr int extended_packed_bytes = 32;
// Where long double is not that format it is IEEE binary128 (WebAssembly):
// the same sign and 15-bit exponent, a longer fraction and no explicit
// integer bit, so the bytes are converted rather than copied.
constexpr bool x87_long_double = std::numeric_limits<long double>::digits == 64;
static_assert(std::numeric_limits<long double>::max_exponent == 16384 &&
                  (x87_long_double || std::numeric_limits<long double>::digits == 113),
              "long double must be the x87 80-bit extended format or IEEE binary128");
static_assert(std::endian::native == std::endian::little,
              "floats are packed by copying their bytes");

// binary128 keeps 112 fraction bits, x87 63 besides its integer bit: the
// fraction's lowest 49 bits are cut off on the way to x87.
constexpr int fraction_shift = 112 - 63;
constexpr uint64_t x87_integer_bit = uint64_t{1} << 63;

// Writes exactly 10 bytes: the mantissa in bytes 0 to 7, then sign and exponent in bytes 8 and 9.
// The caller clears whatever follows them.
void extended_to_x87(long double value, uint8_t* out) {
  if constexpr (x87_long_double) {
    std::memcpy(out, &value, extended_value_bytes);
  } else {
    unsigned __int128 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint16_t sign_exponent = static_cast<uint16_t>(bits >> 112);
    // After the shift the fraction fills bits 0 to 62 and the exponent's lowest bit lands in bit
    // 63, so that bit is masked off first. The cut-off fraction bits are dropped without rounding.
    uint64_t mantissa = static_cast<uint64_t>(bits >> fraction_shift) & ~x87_integer_bit;
    // x87 stores the leading 1 that binary128 implies. It is set for a nonzero exponent and stays
    // clear for zero and denormals: 1.0 has exponent field 0x3FFF and mantissa 0x8000000000000000.
    if ((sign_exponent & 0x7FFF) != 0) mantissa |= x87_integer_bit;
    std::memcpy(out, &mantissa, 8);
    std::memcpy(out + 8, &sign_exponent, 2);
  }
}

long double x87_to_extended(const uint8_t* in) {
  long double value = 0;  // clears the padding bytes beyond the 10 that matter
  if constexpr (x87_long_double) {
    std::memcpy(&value, in, extended_value_bytes);
  } else {
    uint64_t mantissa;
    uint16_t sign_exponent;
    std::memcpy(&mantissa, in, 8);
    std::memcpy(&sign_exponent, in + 8, 2);
    // The reverse of extended_to_x87: the explicit integer bit is removed, since binary128 implies
    // it, and the lowest 49 fraction bits become zero.
    const unsigned __int128 bits = (static_cast<unsigned __int128>(sign_exponent) << 112) |
                                   (static_cast<unsigned __int128>(mantissa & ~x87_integer_bit) << fraction_shift);
    std::memcpy(&value, &bits, sizeof bits);
  }
  return value;
}

StringDescriptor* packed(const uint8_t* bytes, int count) {
  StringDescriptor* result = rt_string_new(static_cast<uint32_t>(count), true);
  std::memcpy(result->data, bytes, static_cast<size_t>(count));
  return result;
}

// Lowest byte first: 0x1234 with count 2 gives the bytes 34 12. Anything above count bytes is
// dropped, and count may be at most 8, the size of the buffer.
StringDescriptor* packed_integer(uint64_t value, int count) {
  uint8_t bytes[8];
  for (int i = 0; i < count; i++) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return packed(bytes, count);
}

// Copies the bit pattern unchanged, so negative zero and NaN payloads survive the trip through a
// string.
template <typename T>
StringDescriptor* packed_value(T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  return packed(bytes, sizeof(T));
}

// The first `count` bytes of s, or null after raising error 5 when s is
// shorter.
const uint8_t* unpack_source(const StringDescriptor* s, int count) {
  // Only a short string is refused. In a longer one the bytes after count are ignored.
  if (s->length < count) {
    rt_error(error_illegal_function_call);
    return nullptr;
  }
  return s->data;
}

uint64_t read_integer(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  // Each byte is widened to 64 bits before the shift; as a plain int it could not be shifted by 32
  // or more.
  for (int i = 0; i < count; i++) value |= uint64_t{bytes[i]} << (8 * i);
  return value;
}

// The bytes are gathered unsigned and the cast to T brings back the sign: FE FF reads as 0xFFFE,
// which is -2 as int16_t. With an error already pending the result is 0 and s is not looked at.
template <typename T>
T unpacked_integer(StringDescriptor* s) {
  if (error_pending()) return 0;
  const uint8_t* bytes = unpack_source(s, sizeof(T));
  return bytes ? static_cast<T>(read_integer(bytes, sizeof(T))) : 0;
}

template <typename T>
T unpacked_value(StringDescriptor* s) {
  if (error_pending()) return 0;
  const uint8_t* bytes = unpack_source(s, sizeof(T));
  if (bytes == nullptr) return 0;
  T value;
  // Copied rather than read through a T pointer, because string data need not be aligned for T.
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

bool valid_width(int32_t width) { return width >= 1 && width <= 64; }

// Rounds up to whole bytes: widths 1 to 8 take one byte, 9 takes two and 64 takes eight.
int bit_field_bytes(int32_t width) { return (width + 7) / 8; }

uint64_t low_bits(uint64_t value, int32_t width) {
  // Width 64 is handled apart because shifting a 64-bit value by 64 is undefined. Width 3 gives
  // the mask 7.
  return width == 64 ? value : value & ((uint64_t{1} << width) - 1);
}

// The bit field's low `width` bits; false after raising error 5 for a bad
// width or a short string.
bool unpacked_bits(StringDescriptor* s, int32_t width, uint64_t& bits) {
  // The width is checked first, so the byte count is between 1 and 8, as read_integer needs. On
  // failure bits is left unset, and callers must test the result before using it.
  if (!valid_width(width)) {
    rt_error(error_illegal_function_call);
    return false;
  }
  int count = bit_field_bytes(width);
  const uint8_t* bytes = unpack_source(s, count);
  if (bytes == nullptr) return false;
  // Masking discards the unused high bits of the last byte: a width of 10 reads two bytes and
  // ignores the top six bits of the second.
  bits = low_bits(read_integer(bytes, count), width);
  return true;
}

// Unused high bits of the last byte are stored as zero: all ones with width 10 packs as FF 03. A
// bad width raises error 5 and yields a new empty string.
StringDescriptor* packed_bits(uint64_t value, int32_t width) {
  if (!valid_width(width)) {
    rt_error(error_illegal_function_call);
    return rt_string_new(0, true);
  }
  return packed_integer(low_bits(value, width), bit_field_bytes(width));
}

}  // namespace

// With an error already pending, this and the other packing functions return empty_string and
// convert nothing. Otherwise -1 packs as the single byte FF, the same as an unsigned 255.
StringDescriptor* rt_mk_byte(int8_t value) {
  if (error_pending()) return empty_string;
  return packed_integer(static_cast<uint8_t>(value), 1);
}

StringDescriptor* rt_mk_unsigned_byte(uint8_t value) {
  if (error_pending()) return empty_string;
  return packed_integer(value, 1);
}

StringDescriptor* rt_mki(int16_t value) {
  if (error_pending()) return empty_string;
  return packed_integer(static_cast<uint16_t>(value), 2);
}

StringDescriptor* rt_mk_unsigned_integer(uint16_t value) {
  if (error_pending()) return empty_string;
  return packed_integer(value, 2);
}

StringDescriptor* rt_mkl(int32_t value) {
  if (error_pending()) return empty_string;
  return packed_integer(static_cast<uint32_t>(value), 4);
}

StringDescriptor* rt_mk_unsigned_long(uint32_t value) {
  if (error_pending()) return empty_string;
  return packed_integer(value, 4);
}

StringDescriptor* rt_mk_integer64(int64_t value) {
  if (error_pending()) return empty_string;
  return packed_integer(static_cast<uint64_t>(value), 8);
}

StringDescriptor* rt_mk_unsigned_integer64(uint64_t value) {
  if (error_pending()) return empty_string;
  return packed_integer(value, 8);
}

// Offsets are always packed as 8 bytes, whatever the platform's pointer size. The pending-error
// test happens in the function called.
StringDescriptor* rt_mk_offset(int64_t value) { return rt_mk_integer64(value); }

StringDescriptor* rt_mk_unsigned_offset(uint64_t value) { return rt_mk_unsigned_integer64(value); }

StringDescriptor* rt_mks(float value) {
  if (error_pending()) return empty_string;
  return packed_value(value);
}

StringDescriptor* rt_mkd(double value) {
  if (error_pending()) return empty_string;
  return packed_value(value);
}

StringDescriptor* rt_mk_float(long double value) {
  if (error_pending()) return empty_string;
  // Zeroed first because extended_to_x87 fills only the first 10 bytes and all 32 go into the
  // string.
  uint8_t bytes[extended_packed_bytes] = {};
  extended_to_x87(value, bytes);
  return packed(bytes, extended_packed_bytes);
}

// The value is cut to its low bits without a range check: -1 with width 3 becomes 7 and packs as
// the byte 07, which rt_cv_bit turns back into -1.
StringDescriptor* rt_mk_bit(int64_t value, int32_t width) {
  if (error_pending()) return empty_string;
  return packed_bits(static_cast<uint64_t>(value), width);
}

StringDescriptor* rt_mk_unsigned_bit(uint64_t value, int32_t width) {
  if (error_pending()) return empty_string;
  return packed_bits(value, width);
}

StringDescriptor* rt_mksmbf(float value) {
  if (error_pending()) return empty_string;
  uint8_t bytes[4];
  // The conversion can refuse a value; that raises error 5 and returns a new empty string, and
  // bytes is packed only after success.
  if (!ieee_to_mbf_single(value, bytes)) {
    rt_error(error_illegal_function_call);
    return rt_string_new(0, true);
  }
  return packed(bytes, 4);
}

StringDescriptor* rt_mkdmbf(double value) {
  if (error_pending()) return empty_string;
  uint8_t bytes[8];
  if (!ieee_to_mbf_double(value, bytes)) {
    rt_error(error_illegal_function_call);
    return rt_string_new(0, true);
  }
  return packed(bytes, 8);
}

// The result type sets how many bytes the string must hold, from 1 here to 8 for the 64-bit
// readers.
int8_t rt_cv_byte(StringDescriptor* s) { return unpacked_integer<int8_t>(s); }
uint8_t rt_cv_unsigned_byte(StringDescriptor* s) { return unpacked_integer<uint8_t>(s); }
int16_t rt_cvi(StringDescriptor* s) { return unpacked_integer<int16_t>(s); }
uint16_t rt_cv_unsigned_integer(StringDescriptor* s) { return unpacked_integer<uint16_t>(s); }
int32_t rt_cvl(StringDescriptor* s) { return unpacked_integer<int32_t>(s); }
uint32_t rt_cv_unsigned_long(StringDescriptor* s) { return unpacked_integer<uint32_t>(s); }
int64_t rt_cv_integer64(StringDescriptor* s) { return unpacked_integer<int64_t>(s); }
uint64_t rt_cv_unsigned_integer64(StringDescriptor* s) { return unpacked_integer<uint64_t>(s); }
int64_t rt_cv_offset(StringDescriptor* s) { return rt_cv_integer64(s); }
uint64_t rt_cv_unsigned_offset(StringDescriptor* s) { return rt_cv_unsigned_integer64(s); }
float rt_cvs(StringDescriptor* s) { return unpacked_value<float>(s); }
double rt_cvd(StringDescriptor* s) { return unpacked_value<double>(s); }

long double rt_cv_float(StringDescriptor* s) {
  if (error_pending()) return 0;
  // The full 32 bytes are required although only 10 are used, so a bare 10-byte value raises error
  // 5.
  const uint8_t* bytes = unpack_source(s, extended_packed_bytes);
  return bytes ? x87_to_extended(bytes) : 0;
}

int64_t rt_cv_bit(StringDescriptor* s, int32_t width) {
  if (error_pending()) return 0;
  uint64_t bits;
  if (!unpacked_bits(s, width, bits)) return 0;
  // Width 3 with bits 101 (5): sign is 4, 5 ^ 4 = 1 and 1 - 4 = -3. With the top bit clear, 011
  // gives 7 - 4 = 3.
  uint64_t sign = uint64_t{1} << (width - 1);
  return static_cast<int64_t>((bits ^ sign) - sign);  // sign-extends from the top bit
}

uint64_t rt_cv_unsigned_bit(StringDescriptor* s, int32_t width) {
  if (error_pending()) return 0;
  uint64_t bits;
  return unpacked_bits(s, width, bits) ? bits : 0;
}

float rt_cvsmbf(StringDescriptor* s) {
  if (error_pending()) return 0;
  // The length is checked before converting, since mbf_single_to_ieee receives a bare pointer;
  // rt_cvdmbf does the same with 8 bytes.
  const uint8_t* bytes = unpack_source(s, 4);
  return bytes ? mbf_single_to_ieee(bytes) : 0.0f;
}

double rt_cvdmbf(StringDescriptor* s) {
  if (error_pending()) return 0;
  const uint8_t* bytes = unpack_source(s, 8);
  return bytes ? mbf_double_to_ieee(bytes) : 0.0;
}
