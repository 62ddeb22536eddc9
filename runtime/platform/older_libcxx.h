#pragma once
// What the runtime uses of C++20 that an older libc++ lacks (the one
// Debian's emscripten ships, for the web build): std::atomic_ref,
// std::make_unique_for_overwrite for arrays, and floating-point
// std::to_chars with a format and a precision. Force-included
// in the web build only; a standard library that has them gets nothing
// from here.
#include <atomic>
#include <charconv>
#include <memory>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <algorithm>
#include <cstdio>
#include <system_error>
#include <type_traits>
#include <vector>

namespace std {

// Only loads and stores, which is all the runtime asks of it: the
// compiler's atomic built-ins on a plain object, lock-free for the sizes
// used (1, 2 and 8 bytes on WebAssembly with threads).
template <class T>
class atomic_ref {
  static_assert(is_trivially_copyable_v<T>);

 public:
  explicit atomic_ref(T& object) : object_(&object) {}
  T load(memory_order order = memory_order_seq_cst) const {
    return __atomic_load_n(object_, builtin_order(order));
  }
  void store(T value, memory_order order = memory_order_seq_cst) const {
    __atomic_store_n(object_, value, builtin_order(order));
  }

 private:
  static constexpr int builtin_order(memory_order order) {
    switch (order) {
      case memory_order_relaxed: return __ATOMIC_RELAXED;
      case memory_order_consume: return __ATOMIC_CONSUME;
      case memory_order_acquire: return __ATOMIC_ACQUIRE;
      case memory_order_release: return __ATOMIC_RELEASE;
      case memory_order_acq_rel: return __ATOMIC_ACQ_REL;
      default: return __ATOMIC_SEQ_CST;
    }
  }
  T* object_;
};

template <class T>
  requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t count) {
  return unique_ptr<T>(new remove_extent_t<T>[count]);
}

// The C library's printf gives the same text as to_chars for these two
// forms: correctly rounded digits, a sign only when negative, and an
// exponent of at least two digits.
inline int gf_printf_number(char* out, size_t size, double value, bool fixed, int precision) {
  return snprintf(out, size, fixed ? "%.*f" : "%.*e", precision, value);
}
inline int gf_printf_number(char* out, size_t size, long double value, bool fixed, int precision) {
  return snprintf(out, size, fixed ? "%.*Lf" : "%.*Le", precision, value);
}

template <class Float>
inline to_chars_result gf_printf_to_chars(char* first, char* last, Float value, chars_format format,
                                          int precision) {
  const bool fixed = format == chars_format::fixed;
  const int n = gf_printf_number(nullptr, 0, value, fixed, precision);
  if (n < 0 || n > last - first) return {last, errc::value_too_large};
  // snprintf ends with a NUL that the result leaves out.
  vector<char> text(static_cast<size_t>(n) + 1);
  gf_printf_number(text.data(), text.size(), value, fixed, precision);
  copy(text.begin(), text.begin() + n, first);
  return {first + n, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  return gf_printf_to_chars(first, last, value, format, precision);
}
inline to_chars_result to_chars(char* first, char* last, long double value, chars_format format,
                                int precision) {
  return gf_printf_to_chars(first, last, value, format, precision);
}

}  // namespace std
#endif
