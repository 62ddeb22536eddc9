// Prints the text std::to_chars gives for a fixed spread of numbers, in the
// two forms the runtime formats through (fixed and scientific with a
// precision), for doubles and for long doubles that hold a double's value.
// The native build and the web build (where runtime/platform/older_libcxx.h
// stands in for the library) must print the same lines.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// A fixed sequence of doubles: every exponent range, both signs, ties.
uint64_t state = 0x2545F4914F6CDD1DULL;
double next_double() {
  for (;;) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double d;
    std::memcpy(&d, &state, sizeof d);
    if (std::isfinite(d)) return d;
  }
}

template <class Float>
void print(const char* kind, Float value, std::chars_format format, int precision) {
  char text[2048];
  const auto result = std::to_chars(text, text + sizeof text, value, format, precision);
  std::printf("%s %s %d %.*s\n", kind, format == std::chars_format::fixed ? "f" : "e", precision,
              static_cast<int>(result.ptr - text), text);
}

void print_all(double value, int precision) {
  // Fixed text of a large magnitude runs to hundreds of digits; a few
  // precisions of it are enough.
  const bool large = std::fabs(value) > 1e40;
  for (std::chars_format format : {std::chars_format::scientific, std::chars_format::fixed}) {
    if (format == std::chars_format::fixed && large && precision > 2) continue;
    print("d", value, format, precision);
    print("L", static_cast<long double>(value), format, precision);
  }
}

}  // namespace

int main() {
  const double fixed_cases[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 1e-5, 123456.789, 1e15, 9.999999999999999e22,
                                5e-324, 1.7976931348623157e308, 29.0 * 60 + 58.497};
  for (double value : fixed_cases)
    for (int precision : {0, 1, 2, 3, 6, 15, 16, 17, 20, 40})
      print_all(value, precision);
  for (int i = 0; i < 1500; ++i) {
    const double value = next_double();
    print_all(value, i % 24);
    // Values of everyday size, where every digit of fixed text shows.
    print_all(std::ldexp(value, -std::ilogb(value) + i % 40 - 10), (i * 7) % 20);
  }
  return 0;
}
