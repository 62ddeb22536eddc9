// VAL on arbitrary bytes, against a model written from the number grammar:
// decimal text is rebuilt without blanks and read by strtold (the runtime
// rounds the way it does), radix text is summed exactly and overflow past 64
// bits must raise error 6 and give 0. The argument is left untouched.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "runtime/strings/string_storage.h"
#include "runtime/strings/val.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

struct Expected {
  bool known = false;  // false: the model does not cover this text
  long double value = 0;
  int32_t error = 0;
};

Expected radix_model(const std::string& s, size_t at) {
  Expected e{true, 0, 0};
  if (s.size() - at < 3) return e;
  int radix = 0;
  switch (s[at + 1]) {
    case 'H': case 'h': radix = 16; break;
    case 'O': case 'o': radix = 8; break;
    case 'B': case 'b': radix = 2; break;
    default: return e;
  }
  unsigned __int128 value = 0;
  for (size_t i = at + 2; i < s.size(); ++i) {
    const char c = s[i];
    int d = 99;
    if (digit(c)) d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d >= radix) break;
    value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
    if (value > UINT64_MAX) return {true, 0, 6};
  }
  e.value = static_cast<long double>(static_cast<int64_t>(static_cast<uint64_t>(value)));
  return e;
}

Expected model(const std::string& s) {
  size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && blank(s[i])) ++i;
  };
  skip();
  if (i < s.size() && s[i] == '&') return radix_model(s, i);
  std::string text;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
  int mantissa_digits = 0, exponent_digits = 0;
  auto digits = [&](int& count) {
    for (skip(); i < s.size() && digit(s[i]); skip()) {
      text += s[i++];
      ++count;
    }
  };
  digits(mantissa_digits);
  if (i < s.size() && s[i] == '.') {
    text += s[i++];
    digits(mantissa_digits);
  }
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exponent = "E";
    ++i;
    skip();
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent += s[i++];
    const size_t before = text.size();
    text += exponent;
    digits(exponent_digits);
    if (exponent_digits == 0) text.resize(before);  // "1E" is 1
  }
  if (mantissa_digits == 0) return {true, 0, 0};
  // Very long mantissas and exponents are cut by the runtime on purpose;
  // the model keeps to texts where no cut can matter.
  if (mantissa_digits > 40 || exponent_digits > 4) return {};
  return {true, std::strtold(text.c_str(), nullptr), 0};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::abort_on_process_exit();
  string_storage_startup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzz::clear_errors();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string copy = text;
  StringDescriptor d = fuzz::view_of(copy);
  const uint32_t temps = temp_count();

  const long double value = rt_val(&d);
  const int32_t error = shared_flags.pending_error.load();
  FUZZ_CHECK(copy == text, "the argument was changed");
  FUZZ_CHECK(temp_count() == temps, "VAL made a temporary");
  FUZZ_CHECK(error == 0 || error == 6, "error %d", error);
  if (error == 6) FUZZ_CHECK(value == 0, "error 6 gave %Lg", value);

  const Expected e = model(text);
  if (e.known) {
    FUZZ_CHECK(error == e.error, "error %d, model %d", error, e.error);
    const bool both_nan = value != value && e.value != e.value;
    FUZZ_CHECK(both_nan || value == e.value, "VAL gave %.21Lg, model %.21Lg", value, e.value);
  }

  // The same text read again, with an error now pending, gives the same
  // number: VAL runs regardless.
  shared_flags.pending_error = 5;
  const long double again = rt_val(&d);
  FUZZ_CHECK(again == value || (again != again && value != value), "VAL changed while an error was pending");
  fuzz::clear_errors();
  return 0;
}
