#pragma once
// BASIC string functions, operators and statements. Program thread only.
//
// Ownership, by function:
//   consume  a temporary argument is released once the result is built;
//   reuse    a reusable temporary (temporary, not fixed, read-only or in low
//            memory) is edited in place and returned; any other argument is
//            copied into a new temporary and released if it was temporary;
//   keep     arguments are left alone for the statement's clean-up.
// A result equal to its argument is the argument's own descriptor, so callers
// must not assume a string result is a temporary.
//
// While an error is pending every function returns at once: string results
// are the shared empty_string, numbers are 0, statements do nothing.
#include <cstdint>

#include "runtime/strings/string_descriptor.h"

// a + b (consume). An empty operand returns the other one untouched.
StringDescriptor* rt_concat(StringDescriptor* a, StringDescriptor* b);

// Case mapping and trimming (reuse). Only ASCII letters and byte 32 count.
StringDescriptor* rt_ucase(StringDescriptor* s);
StringDescriptor* rt_lcase(StringDescriptor* s);
StringDescriptor* rt_ltrim(StringDescriptor* s);
StringDescriptor* rt_rtrim(StringDescriptor* s);

// Extraction (reuse). Counts and starts are clamped, never reported.
StringDescriptor* rt_left(StringDescriptor* s, int32_t n);
StringDescriptor* rt_right(StringDescriptor* s, int32_t n);
StringDescriptor* rt_mid(StringDescriptor* s, int32_t start, int32_t n, bool n_given);

// New temporaries.
StringDescriptor* rt_chr(int32_t code);  // error 5 outside 0..255
StringDescriptor* rt_space(int32_t n);
StringDescriptor* rt_string_fill(int32_t n, int32_t code);  // low 8 bits of code

// Searching and character codes (keep).
int32_t rt_instr(int32_t start, StringDescriptor* s, StringDescriptor* sub, bool start_given);
int32_t rt_asc(StringDescriptor* s);                    // error 5 when empty
int32_t rt_asc_at(StringDescriptor* s, int32_t position);  // error 5 outside the string
int32_t rt_len(StringDescriptor* s);

// Comparisons (keep): -1 true, 0 false; bytes compare as unsigned values and
// a proper prefix sorts first.
int32_t rt_string_equal(StringDescriptor* a, StringDescriptor* b);
int32_t rt_string_not_equal(StringDescriptor* a, StringDescriptor* b);
int32_t rt_string_less(StringDescriptor* a, StringDescriptor* b);
int32_t rt_string_greater(StringDescriptor* a, StringDescriptor* b);
int32_t rt_string_less_equal(StringDescriptor* a, StringDescriptor* b);
int32_t rt_string_greater_equal(StringDescriptor* a, StringDescriptor* b);

// Statements (keep). The target's length never changes.
void rt_mid_assign(StringDescriptor* target, int32_t start, int32_t n, StringDescriptor* src,
                   bool n_given);
void rt_lset(StringDescriptor* target, StringDescriptor* src);
void rt_rset(StringDescriptor* target, StringDescriptor* src);

// Byte packing: each MK function returns a new temporary holding the value's
// little-endian bytes; each CV function reads the first bytes of its argument
// (keep) and raises error 5, yielding 0, when the string is too short.
StringDescriptor* rt_mk_byte(int8_t value);
StringDescriptor* rt_mk_unsigned_byte(uint8_t value);
StringDescriptor* rt_mki(int16_t value);
StringDescriptor* rt_mk_unsigned_integer(uint16_t value);
StringDescriptor* rt_mkl(int32_t value);
StringDescriptor* rt_mk_unsigned_long(uint32_t value);
StringDescriptor* rt_mk_integer64(int64_t value);
StringDescriptor* rt_mk_unsigned_integer64(uint64_t value);
StringDescriptor* rt_mk_offset(int64_t value);
StringDescriptor* rt_mk_unsigned_offset(uint64_t value);
StringDescriptor* rt_mks(float value);
StringDescriptor* rt_mkd(double value);
StringDescriptor* rt_mk_float(long double value);  // 10 extended-precision bytes, 22 zeros
// A bit field of `width` bits (1 to 64; error 5 otherwise): (width + 7) / 8
// bytes of the value's low `width` bits.
StringDescriptor* rt_mk_bit(int64_t value, int32_t width);
StringDescriptor* rt_mk_unsigned_bit(uint64_t value, int32_t width);
// Microsoft Binary Format; error 5 and an empty string for NaN, infinities
// and magnitudes of 2^127 and more.
StringDescriptor* rt_mksmbf(float value);
StringDescriptor* rt_mkdmbf(double value);

int8_t rt_cv_byte(StringDescriptor* s);
uint8_t rt_cv_unsigned_byte(StringDescriptor* s);
int16_t rt_cvi(StringDescriptor* s);
uint16_t rt_cv_unsigned_integer(StringDescriptor* s);
int32_t rt_cvl(StringDescriptor* s);
uint32_t rt_cv_unsigned_long(StringDescriptor* s);
int64_t rt_cv_integer64(StringDescriptor* s);
uint64_t rt_cv_unsigned_integer64(StringDescriptor* s);
int64_t rt_cv_offset(StringDescriptor* s);
uint64_t rt_cv_unsigned_offset(StringDescriptor* s);
float rt_cvs(StringDescriptor* s);
double rt_cvd(StringDescriptor* s);
long double rt_cv_float(StringDescriptor* s);  // needs all 32 bytes
int64_t rt_cv_bit(StringDescriptor* s, int32_t width);  // sign-extended from bit width - 1
uint64_t rt_cv_unsigned_bit(StringDescriptor* s, int32_t width);
float rt_cvsmbf(StringDescriptor* s);
double rt_cvdmbf(StringDescriptor* s);
