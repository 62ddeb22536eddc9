#pragma once
// PRINT USING: formats one value at a time through a format string, appending
// to an output string that the statement prints at the end.
//
// Generated code makes the output and format strings, starts at position 0,
// calls one entry per value with the position the previous call returned and
// stops early once an error is pending; it then prints the output (even then)
// and releases both strings. Each entry returns where the next value's field
// begins, or 0 when the format was finished after this value. Every entry
// returns 0 at once, changing nothing, while an error is pending.
//
// Errors: 13 when a number meets a string field or a string a numeric field;
// 5 when the format has no field at all for the value, or a floating value
// is infinite or NaN. The text collected before the error is kept.
//
// The engine keeps state in static storage: program thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/strings/print_using_digits.h"
#include "runtime/strings/string_descriptor.h"

// The engine over plain text, for one value: `number` for a numeric value
// (rounded in place), null for the string value `text`. Appends to `out` and
// returns the next position.
int32_t print_using_text(std::string_view format, int32_t position, DigitForm* number, std::string_view text,
                         std::string& out);

// The string value is kept (a temporary goes at the statement's clean-up).
int32_t rt_print_using(StringDescriptor* format, int32_t position, StringDescriptor* output,
                       StringDescriptor* value);
// Integers of every width use the two 64-bit entries.
int32_t rt_print_using_int64(StringDescriptor* format, int64_t value, int32_t position,
                             StringDescriptor* output);
int32_t rt_print_using_uint64(StringDescriptor* format, uint64_t value, int32_t position,
                              StringDescriptor* output);
int32_t rt_print_using_single(StringDescriptor* format, float value, int32_t position,
                              StringDescriptor* output);
int32_t rt_print_using_double(StringDescriptor* format, double value, int32_t position,
                              StringDescriptor* output);
int32_t rt_print_using_float(StringDescriptor* format, long double value, int32_t position,
                             StringDescriptor* output);
