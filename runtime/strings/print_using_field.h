#pragma once
// The fields of a PRINT USING format: where one starts, where it ends and
// what it asks for.
#include <cstdint>
#include <string_view>

struct NumericField {
  int32_t end;     // position after the field's last character
  bool lead_plus;  // starts with +
  bool star_fill;  // starts with **: fill with * instead of spaces
  bool dollar;     // $$ or **$: a $ before the digits
  bool comma;      // group the integer digits by three
  bool point;
  bool trail_plus;          // ends with +
  bool trail_minus;         // ends with -
  int32_t before;           // positions before the point, commas and prefixes included
  int32_t after;            // # after the point
  int32_t exponent_digits;  // 0 fixed, 2 for ^^^^, 3 for ^^^^^
};

// True when a numeric field starts at `position`.
bool scan_numeric_field(std::string_view format, int32_t position, NumericField& field);

struct StringField {
  int32_t end;
  int32_t width;  // characters taken from the value; -1 for the whole value (&)
};

// True when &, ! or a backslash pair around spaces starts at `position`.
bool scan_string_field(std::string_view format, int32_t position, StringField& field);
