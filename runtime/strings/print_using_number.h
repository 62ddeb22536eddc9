#pragma once
// The text of a number in a numeric PRINT USING field.
#include <string>

#include "runtime/strings/print_using_digits.h"
#include "runtime/strings/print_using_field.h"

// Appends the text of `number` laid out by `field`. Rounding works on the
// digit form itself (a carry can add a leading digit), so the form is changed.
// A number too wide for the field is printed whole behind a %.
void format_using_number(const NumericField& field, DigitForm& number, std::string& out);
