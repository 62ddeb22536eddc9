#include "runtime/strings/mbf_conversion.h"

#include <cmath>

namespace {

// Both MBF sizes share the exponent byte and the sign bit in the byte below
// it; they differ only in how many fraction bits (with the hidden top bit)
// follow: 24 for the single, 56 for the double.
struct MbfParts {
  bool negative;
  uint8_t exponent;    // 0 for zero
  uint64_t mantissa;   // including the hidden top bit
};

// Splits a finite IEEE value; false when its magnitude is 2^127 or more.
bool split(long double value, int mantissa_bits, MbfParts& parts) {
  parts = {std::signbit(value), 0, 0};
  if (value == 0) return true;
  int power;
  long double fraction = std::frexp(std::fabs(value), &power);  // in [0.5, 1)
  int exponent = power + 128;
  if (exponent > 255) return false;
  if (exponent < 1) return true;  // below the smallest MBF value: zero
  parts.exponent = static_cast<uint8_t>(exponent);
  // Exact: the source has no more significant bits than the MBF fraction.
  parts.mantissa = static_cast<uint64_t>(std::ldexp(fraction, mantissa_bits));
  return true;
}

void pack(const MbfParts& parts, int bytes, uint8_t* out) {
  if (parts.exponent == 0) {
    for (int i = 0; i < bytes; i++) out[i] = 0;
    return;
  }
  int mantissa_bits = 8 * (bytes - 1);
  uint64_t fraction = parts.mantissa & ((uint64_t{1} << (mantissa_bits - 1)) - 1);
  for (int i = 0; i < bytes - 1; i++) out[i] = static_cast<uint8_t>(fraction >> (8 * i));
  if (parts.negative) out[bytes - 2] |= 0x80;
  out[bytes - 1] = parts.exponent;
}

MbfParts unpack(const uint8_t* in, int bytes) {
  int mantissa_bits = 8 * (bytes - 1);
  uint64_t raw = 0;
  for (int i = 0; i < bytes - 1; i++) raw |= uint64_t{in[i]} << (8 * i);
  bool negative = (in[bytes - 2] & 0x80) != 0;
  uint64_t hidden = uint64_t{1} << (mantissa_bits - 1);
  return {negative, in[bytes - 1], (raw & (hidden - 1)) | hidden};
}

// The value as a multiple of 2^(exponent - 128 - mantissa_bits).
int scale(const MbfParts& parts, int mantissa_bits) { return parts.exponent - 128 - mantissa_bits; }

}  // namespace

bool ieee_to_mbf_single(float value, uint8_t out[4]) {
  if (!std::isfinite(value)) return false;
  MbfParts parts;
  if (!split(value, 24, parts)) return false;
  pack(parts, 4, out);
  return true;
}

bool ieee_to_mbf_double(double value, uint8_t out[8]) {
  if (!std::isfinite(value)) return false;
  MbfParts parts;
  if (!split(value, 56, parts)) return false;
  pack(parts, 8, out);
  return true;
}

float mbf_single_to_ieee(const uint8_t in[4]) {
  MbfParts parts = unpack(in, 4);
  if (parts.exponent == 0) return 0.0f;
  // ldexpf rounds once, and only where the result is an IEEE denormal.
  float magnitude = std::ldexp(static_cast<float>(parts.mantissa), scale(parts, 24));
  return parts.negative ? -magnitude : magnitude;
}

double mbf_double_to_ieee(const uint8_t in[8]) {
  MbfParts parts = unpack(in, 8);
  if (parts.exponent == 0) return 0.0;
  // The integer-to-double conversion does the one rounding to 53 bits; the
  // scaling is exact because MBF exponents stay far inside the double range.
  double magnitude = std::ldexp(static_cast<double>(parts.mantissa), scale(parts, 56));
  return parts.negative ? -magnitude : magnitude;
}
