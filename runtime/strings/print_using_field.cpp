/*
 * Recognises a field at one position of a format and records its extent and options, writing no
 * output. Numeric fields go through a small state machine that stops at the first character unable
 * to extend the field, while string fields are matched by shape. scan_string_field reads the
 * character at `position` unchecked, so that position must lie inside the format. Results count
 * only when a scan returns true, as a failed numeric scan may leave its field partly filled.
 */
#include "runtime/strings/print_using_field.h"

namespace {

// States only move forward, so a second point ends the field: "#.#.#" stops at position 3.
enum class ScanState { none, lead_plus, integer, fraction, exponent };

// A remainder shorter than `text` compares false, so callers need no length check before looking
// ahead.
bool at(std::string_view format, int32_t i, std::string_view text) {
  return format.substr(static_cast<size_t>(i)).starts_with(text);
}

}  // namespace

// The rows are tried in order; five carets before four, **$ before **.
bool scan_numeric_field(std::string_view format, int32_t position, NumericField& field) {
  field = NumericField{};
  ScanState state = ScanState::none;
  const auto length = static_cast<int32_t>(format.size());
  int32_t i = position;
  while (i < length) {
    char c = format[static_cast<size_t>(i)];
    bool in_digits = state == ScanState::integer || state == ScanState::fraction;
    bool at_start = state == ScanState::none || state == ScanState::lead_plus;
    // A sign after the digits closes the field, so "##+##" is "##+" followed by "##".
    if ((in_digits || state == ScanState::exponent) && (c == '+' || c == '-')) {
      (c == '+' ? field.trail_plus : field.trail_minus) = true;
      ++i;
      break;
    }
    // Carets count only in groups of five or four; after "#", three of them end the field and
    // print as literals.
    if (in_digits && at(format, i, "^^^^^")) {
      field.exponent_digits = 3;
      state = ScanState::exponent;
      i += 5;
    } else if (in_digits && at(format, i, "^^^^")) {
      field.exponent_digits = 2;
      state = ScanState::exponent;
      i += 4;
    } else if (state == ScanState::fraction && c == '#') {
      ++field.after;
      ++i;
    } else if (state == ScanState::integer && c == ',') {
      field.comma = true;
      // The comma takes up a position too: "#,###" gives `before` 5, which the layout splits into
      // four digits and a separator.
      ++field.before;
      ++i;
    } else if ((at_start || state == ScanState::integer) && c == '#') {
      ++field.before;
      state = ScanState::integer;
      ++i;
    } else if ((at_start || state == ScanState::integer) && c == '.') {
      field.point = true;
      state = ScanState::fraction;
      ++i;
    } else if (at_start && at(format, i, "**$")) {
      field.star_fill = field.dollar = true;
      field.before = 2;
      state = ScanState::integer;
      i += 3;
    } else if (at_start && at(format, i, "**")) {
      field.star_fill = true;
      field.before = 2;
      state = ScanState::integer;
      i += 2;
    } else if (at_start && at(format, i, "$$")) {
      field.dollar = true;
      // Only one of the two characters counts as a digit position, so "$$##" has `before` 3.
      field.before = 1;
      state = ScanState::integer;
      i += 2;
    } else if (state == ScanState::none && c == '+') {
      field.lead_plus = true;
      state = ScanState::lead_plus;
      ++i;
    } else {
      break;
    }
  }
  field.end = i;
  bool reached_digits =
      state == ScanState::integer || state == ScanState::fraction || state == ScanState::exponent;
  // A lone "+" or "." asks for no digits and is left to print as a literal.
  return reached_digits && (field.before != 0 || field.after != 0);
}

bool scan_string_field(std::string_view format, int32_t position, StringField& field) {
  const auto length = static_cast<int32_t>(format.size());
  char c = format[static_cast<size_t>(position)];
  if (c == '&' || c == '!') {
    field = {position + 1, c == '&' ? -1 : 1};
    return true;
  }
  if (c != '\\') return false;
  int32_t i = position + 1;
  while (i < length && format[static_cast<size_t>(i)] == ' ') ++i;
  if (i >= length || format[static_cast<size_t>(i)] != '\\') return false;
  // The width includes both backslashes: a pair around two spaces at position 0 gives width 4 and
  // end 4.
  field = {i + 1, i + 1 - position};
  return true;
}
