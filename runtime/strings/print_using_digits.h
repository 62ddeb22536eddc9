#pragma once
// A number in digit form: the PRINT USING engine's view of a numeric value.
#include <cstdint>

inline constexpr int32_t using_digit_capacity = 1024;

// The value is `digits` read as an integer times 10 to `exponent`. Digits past
// `count` are taken as 0, so trailing zeros may be left out.
struct DigitForm {
  char digits[using_digit_capacity];  // most significant first; one spare for a rounding carry
  int32_t count;
  int32_t exponent;
  bool negative;         // below zero (a negative zero is not)
  char exponent_letter;  // E integers and singles, D doubles, F extended
};

void digits_from_int64(int64_t value, DigitForm& form);
void digits_from_uint64(uint64_t value, DigitForm& form);
// The exact decimal value, or its first 256 significant digits when it has
// more. False for infinities and NaN, which have no digit form.
bool digits_from_double(double value, char exponent_letter, DigitForm& form);
// Every integer digit and the fraction rounded to 255 decimals, as the
// fixed-point text with 255 places has them; a value whose significant
// digits outgrow the store (from about 10^1023) keeps its first 1,023,
// rounded. False for infinities and NaN.
bool digits_from_extended(long double value, DigitForm& form);
