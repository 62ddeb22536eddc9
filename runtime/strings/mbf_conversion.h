#pragma once
// Conversions between IEEE floats and Microsoft Binary Format (MBF), the
// layout older BASIC data files store numbers in. Bytes are in file order
// (little-endian):
//   single, 4 bytes: [0..1] low fraction, [2] sign bit 7 + top 7 fraction bits,
//                    [3] exponent
//   double, 8 bytes: [0..5] low fraction, [6] sign bit 7 + top 7 fraction bits,
//                    [7] exponent
// A value is (-1)^sign * 0.1fff...(binary) * 2^(exponent - 128); exponent 0
// means zero whatever the other bits hold. MBF has no infinities, NaN,
// denormals or negative zero.
#include <cstdint>

// False, leaving `out` untouched, when the value cannot be represented: NaN,
// an infinity, or a magnitude of 2^127 or more. Magnitudes below 2^-128, the
// smallest MBF number, become zero, and so does -0.
bool ieee_to_mbf_single(float value, uint8_t out[4]);
bool ieee_to_mbf_double(double value, uint8_t out[8]);

// Every MBF value is finite. The single's two smallest binades land on IEEE
// denormals and the double's 56-bit fraction is rounded to 53 bits (nearest,
// ties to even).
float mbf_single_to_ieee(const uint8_t in[4]);
double mbf_double_to_ieee(const uint8_t in[8]);
