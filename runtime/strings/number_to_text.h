#pragma once
// STR$ for every numeric type: the text a number becomes when it is turned
// into a string. A non-negative value starts with one space where a negative
// one has its minus sign; there is never a trailing space.
#include <cstdint>

#include "runtime/strings/string_descriptor.h"

// Longest texts, which are also the sizes of buffer the *_to_text writers need.
inline constexpr int32_t int_text_capacity = 20;   // "-9223372036854775808"
inline constexpr int32_t uint_text_capacity = 21;  // " 18446744073709551615"
inline constexpr int32_t single_text_capacity = 16;
inline constexpr int32_t double_text_capacity = 32;

// Writers for runtime code that needs the text without a descriptor. Each
// writes into `out` (at least the matching capacity) and returns the length.
int32_t int_to_text(int64_t value, char* out);
int32_t uint_to_text(uint64_t value, char* out);
// Seven significant digits; E notation outside the fixed range.
int32_t single_to_text(float value, char* out);
// Sixteen significant digits; D notation outside the fixed range.
int32_t double_to_text(double value, char* out);

// Each returns a new temporary string; none raises an error or looks at a
// pending one.
StringDescriptor* rt_str_int8(int8_t value);
StringDescriptor* rt_str_int16(int16_t value);
StringDescriptor* rt_str_int32(int32_t value);
StringDescriptor* rt_str_int64(int64_t value);
StringDescriptor* rt_str_uint8(uint8_t value);
StringDescriptor* rt_str_uint16(uint16_t value);
StringDescriptor* rt_str_uint32(uint32_t value);
StringDescriptor* rt_str_uint64(uint64_t value);
StringDescriptor* rt_str_single(float value);
StringDescriptor* rt_str_double(double value);
// Extended values are shown at double precision.
StringDescriptor* rt_str_float(long double value);
