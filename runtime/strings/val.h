#pragma once
// VAL: the number at the start of a string.
#include <cstdint>

#include "runtime/strings/string_descriptor.h"

// Reads the leading number of `length` bytes: an optional sign, digits with an
// optional point, an optional exponent after D or E (either case), or a radix
// prefix &H, &O or &B. Spaces and tabs are skipped anywhere in a decimal
// number; the first byte that does not fit ends it. No number gives 0. A radix
// number with more significant digits than 64 bits hold raises error 6 and
// gives 0.
long double val_text(const uint8_t* text, int32_t length);

// VAL(s). Keeps its argument (a temporary goes at the statement's clean-up)
// and runs even while an error is pending.
long double rt_val(StringDescriptor* s);
