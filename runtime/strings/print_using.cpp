/*
 * Fills one value into its field of a format string and copies the literal text around that field.
 * Each rt_ entry turns its argument into digits in the shared using_number, or into a view of its
 * text, and passes it to run_engine. There print_using_text collects the result in the shared
 * using_text, which append_output then joins to the output descriptor in one step. Both buffers
 * are overwritten by later calls, so one call must finish before another starts.
 */
#include "runtime/strings/print_using.h"

#include <climits>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/shared_flags.h"
#include "runtime/strings/print_using_field.h"
#include "runtime/strings/print_using_number.h"
#include "runtime/strings/string_storage.h"

namespace {

constexpr int32_t error_illegal_function_call = 5;
constexpr int32_t error_type_mismatch = 13;
constexpr int32_t error_out_of_string_space = 14;

// The engine's working storage, kept between calls so the clock's two values
// a frame cost no allocation.
DigitForm using_number;
std::string using_text;

// A negative width copies the whole value; otherwise exactly `width` characters come out, cut or
// padded on the right. With width 4, "ab" gives "ab" and two spaces, and "abcdef" gives "abcd".
void append_string_field(const StringField& field, std::string_view value, std::string& out) {
  if (field.width < 0) {
    out += value;
    return;
  }
  auto width = static_cast<size_t>(field.width);
  size_t taken = value.size() < width ? value.size() : width;
  out.append(value.substr(0, taken));
  out.append(width - taken, ' ');
}

// The view borrows the descriptor's bytes, so it must be used up before anything can move them.
std::string_view text_of(const StringDescriptor* s) {
  if (s == nullptr || s->length <= 0) return {};
  return {reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length)};
}

// output = output + text, through a temporary the output then takes over.
bool append_output(StringDescriptor* output, const std::string& text) {
  if (text.empty()) return true;
  // Added in 64 bits so the sum cannot wrap before it is compared with the limit.
  int64_t total = static_cast<int64_t>(output->length) + static_cast<int64_t>(text.size());
  if (total > INT32_MAX) {
    rt_error(error_out_of_string_space);
    return false;
  }
  StringDescriptor* joined = rt_string_new(static_cast<uint32_t>(total), true);
  // Read the output only now: making the temporary may have moved its bytes.
  if (output->length > 0) std::memcpy(joined->data, output->data, static_cast<size_t>(output->length));
  std::memcpy(joined->data + output->length, text.data(), text.size());
  rt_string_assign(output, joined);
  return true;
}

// Runs the engine over the descriptors. The text made before an error is
// still appended: the statement prints it.
int32_t run_engine(StringDescriptor* format, int32_t position, StringDescriptor* output, DigitForm* number,
                   std::string_view text) {
  using_text.clear();
  // The views of the format and the value are spent here, before append_output makes a string and
  // may move their bytes.
  int32_t next = print_using_text(text_of(format), position, number, text, using_text);
  if (!append_output(output, using_text)) return 0;
  return next;
}

}  // namespace

// After filling the field it goes on copying literals until the next field begins. For format "A#
// B#" and the value 5 from position 0, it appends "A5 B" and returns 4; the next value starts
// there, and the call returns 0 at the end.
int32_t print_using_text(std::string_view format, int32_t position, DigitForm* number, std::string_view text,
                         std::string& out) {
  const auto length = static_cast<int32_t>(format.size());
  // An empty format also ends up at 0, runs no pass and reaches the error for a missing field.
  if (position < 0 || position >= length) position = 0;
  int32_t start = position;
  bool used = false;
  for (;;) {
    while (position < length) {
      NumericField numeric;
      StringField string;
      if (scan_numeric_field(format, position, numeric)) {
        // The second field is left unread, so the next call scans it again from its first
        // character.
        if (used) return position;
        if (number == nullptr) {
          rt_error(error_type_mismatch);
          return 0;
        }
        format_using_number(numeric, *number, out);
        used = true;
        position = numeric.end;
      } else if (scan_string_field(format, position, string)) {
        if (used) return position;
        if (number != nullptr) {
          rt_error(error_type_mismatch);
          return 0;
        }
        append_string_field(string, text, out);
        used = true;
        position = string.end;
      } else {
        // _ takes the next character literally; a final _ is itself.
        if (format[static_cast<size_t>(position)] == '_' && position + 1 < length) ++position;
        // An escaped character is appended without being scanned, so "_#" prints # and starts no
        // field.
        out += format[static_cast<size_t>(position++)];
      }
    }
    position = 0;
    if (used) return 0;
    // The format repeats for further values, but a whole pass without a
    // field means there is none for this value.
    if (start == 0) {
      rt_error(error_illegal_function_call);
      return 0;
    }
    // The first pass covered only the tail of the format, so the part before it is still to be
    // tried. Clearing `start` makes this second pass the last.
    start = 0;
  }
}

int32_t rt_print_using(StringDescriptor* format, int32_t position, StringDescriptor* output,
                       StringDescriptor* value) {
  if (error_pending()) return 0;
  return run_engine(format, position, output, nullptr, text_of(value));
}

int32_t rt_print_using_int64(StringDescriptor* format, int64_t value, int32_t position,
                             StringDescriptor* output) {
  if (error_pending()) return 0;
  // Rounding alters the digit form in place, so it is built anew for every call.
  digits_from_int64(value, using_number);
  return run_engine(format, position, output, &using_number, {});
}

int32_t rt_print_using_uint64(StringDescriptor* format, uint64_t value, int32_t position,
                              StringDescriptor* output) {
  if (error_pending()) return 0;
  digits_from_uint64(value, using_number);
  return run_engine(format, position, output, &using_number, {});
}

int32_t rt_print_using_single(StringDescriptor* format, float value, int32_t position,
                              StringDescriptor* output) {
  if (error_pending()) return 0;
  // The float widens to double exactly, so its binary value is what prints: 0.1 in a field with
  // ten decimals shows 0.1000000015.
  if (!digits_from_double(value, 'E', using_number)) {
    rt_error(error_illegal_function_call);
    return 0;
  }
  return run_engine(format, position, output, &using_number, {});
}

int32_t rt_print_using_double(StringDescriptor* format, double value, int32_t position,
                              StringDescriptor* output) {
  if (error_pending()) return 0;
  if (!digits_from_double(value, 'D', using_number)) {
    // The engine has not run yet, so not even the literals before the field are appended.
    rt_error(error_illegal_function_call);
    return 0;
  }
  return run_engine(format, position, output, &using_number, {});
}

int32_t rt_print_using_float(StringDescriptor* format, long double value, int32_t position,
                             StringDescriptor* output) {
  if (error_pending()) return 0;
  if (!digits_from_extended(value, using_number)) {
    rt_error(error_illegal_function_call);
    return 0;
  }
  return run_engine(format, position, output, &using_number, {});
}
