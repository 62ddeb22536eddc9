// STR$ of every numeric type: the shape of the text (one leading space or
// a minus sign, never a trailing space, within the writer's capacity), exact
// integers, the descriptor entry agreeing with the plain writer, and VAL
// reading the text back to the value within the digits kept.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_support.h"
#include "runtime/strings/number_to_text.h"
#include "runtime/strings/string_storage.h"
#include "runtime/strings/val.h"

namespace {

void check_shape(const std::string& text, bool negative, int32_t capacity) {
  FUZZ_CHECK(!text.empty() && static_cast<int32_t>(text.size()) <= capacity, "length %zu", text.size());
  FUZZ_CHECK(text[0] == (negative ? '-' : ' '), "text \"%s\" starts wrongly", text.c_str());
  FUZZ_CHECK(text.back() != ' ', "text \"%s\" ends in a space", text.c_str());
  FUZZ_CHECK(text.find(' ', 1) == std::string::npos, "text \"%s\" has an inner space", text.c_str());
}

// Takes the temporary STR$ made, releases it and returns its bytes.
std::string take(StringDescriptor* s, uint32_t base) {
  FUZZ_CHECK(s->temporary && temp_count() == base + 1, "STR$ did not give one temporary");
  std::string text = fuzz::bytes_of(s);
  rt_temp_cleanup(base, 0);
  return text;
}

template <typename Int>
void check_integer(Int value, StringDescriptor* (*entry)(Int), uint32_t base) {
  const std::string text = take(entry(value), base);
  const std::string expected = (value < 0 ? "" : " ") + std::to_string(value);
  FUZZ_CHECK(text == expected, "STR$ gave \"%s\", expected \"%s\"", text.c_str(), expected.c_str());
  char plain[uint_text_capacity];
  const int32_t n = value < 0 || std::numeric_limits<Int>::is_signed
                        ? int_to_text(static_cast<int64_t>(value), plain)
                        : uint_to_text(static_cast<uint64_t>(value), plain);
  FUZZ_CHECK(std::string(plain, static_cast<size_t>(n)) == text, "the plain writer differs");
}

// VAL of the text gives back the value to within half a unit in the last
// digit kept: `digits` significant digits, one fewer for a double whose
// sixteenth digit is a 9 (such a digit is taken for binary noise).
void check_read_back(const std::string& text, double value, int digits) {
  char work[48];
  std::snprintf(work, sizeof work, "%.*e", digits - 1, std::fabs(value));
  if (digits == 16 && work[16] == '9') digits = 15;
  const int exponent = std::atoi(std::strchr(work, 'e') + 1);
  // Half a unit (a tie rounds either way), plus the error of reading the
  // text into 64 mantissa bits.
  const long double allowed = 0.5L * std::pow(10.0L, exponent - digits + 1) + std::fabs(value) * 0x1p-62L;
  StringDescriptor d = fuzz::view_of(text);
  const long double back = rt_val(&d);
  FUZZ_CHECK(std::fabs(back - value) <= allowed, "\"%s\" reads back as %.21Lg, not %.17g", text.c_str(),
             back, value);
}

void check_floating(double value, const std::string& text, const std::string& plain, int32_t capacity,
                    int digits) {
  FUZZ_CHECK(text == plain, "STR$ \"%s\", plain writer \"%s\"", text.c_str(), plain.c_str());
  if (!std::isfinite(value)) {
    FUZZ_CHECK(!text.empty() && text.back() != ' ' && static_cast<int32_t>(text.size()) <= capacity,
               "text \"%s\"", text.c_str());
    return;
  }
  check_shape(text, value < 0, capacity);
  check_read_back(text, value, digits);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::abort_on_process_exit();
  string_storage_startup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::clear_errors();
  const uint32_t base = temp_count();
  while (!in.empty()) {
    switch (in.pick(11)) {
      case 0: check_integer<int8_t>(in.raw<int8_t>(), rt_str_int8, base); break;
      case 1: check_integer<int16_t>(in.raw<int16_t>(), rt_str_int16, base); break;
      case 2: check_integer<int32_t>(in.raw<int32_t>(), rt_str_int32, base); break;
      case 3: check_integer<int64_t>(in.raw<int64_t>(), rt_str_int64, base); break;
      case 4: check_integer<uint8_t>(in.raw<uint8_t>(), rt_str_uint8, base); break;
      case 5: check_integer<uint16_t>(in.raw<uint16_t>(), rt_str_uint16, base); break;
      case 6: check_integer<uint32_t>(in.raw<uint32_t>(), rt_str_uint32, base); break;
      case 7: check_integer<uint64_t>(in.raw<uint64_t>(), rt_str_uint64, base); break;
      case 8: {
        const float value = in.raw<float>();
        const std::string text = take(rt_str_single(value), base);
        char plain[single_text_capacity];
        const int32_t n = single_to_text(value, plain);
        check_floating(value, text, std::string(plain, static_cast<size_t>(n)), single_text_capacity, 7);
        break;
      }
      case 9: {
        const double value = in.raw<double>();
        const std::string text = take(rt_str_double(value), base);
        char plain[double_text_capacity];
        const int32_t n = double_to_text(value, plain);
        check_floating(value, text, std::string(plain, static_cast<size_t>(n)), double_text_capacity, 16);
        break;
      }
      default: {
        const long double value = fuzz::extended_from(in);
        const std::string text = take(rt_str_float(value), base);
        const std::string as_double = take(rt_str_double(static_cast<double>(value)), base);
        FUZZ_CHECK(text == as_double, "extended \"%s\", as double \"%s\"", text.c_str(), as_double.c_str());
        break;
      }
    }
    FUZZ_CHECK(shared_flags.pending_error.load() == 0, "STR$ raised error %d", shared_flags.pending_error.load());
  }
  return 0;
}
