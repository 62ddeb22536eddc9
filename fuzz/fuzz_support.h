#pragma once
// Shared by the fuzz targets: reading typed values off the front of an input
// (so hand-written seeds stay readable) and turning a process exit into a
// crash libFuzzer can keep.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/shared_flags.h"
#include "runtime/platform/process.h"
#include "runtime/strings/string_descriptor.h"

namespace fuzz {

// Bytes are taken from the front; past the end every read gives zeros, so
// each input maps to exactly one call sequence.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  size_t left() const { return empty() ? 0 : size_ - at_; }
  uint8_t u8() { return empty() ? 0 : data_[at_++]; }
  template <typename T>
  T raw() {
    T value{};
    uint8_t bytes[sizeof(T)] = {};
    for (auto& b : bytes) b = u8();
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  // At most `limit` bytes, the count coming first.
  std::string text(size_t limit) {
    size_t n = u8();
    if (n > limit) n = limit;
    std::string out;
    for (size_t i = 0; i < n && !empty(); ++i) out.push_back(static_cast<char>(u8()));
    return out;
  }
  std::string rest() {
    std::string out(reinterpret_cast<const char*>(data_ + at_), left());
    at_ = size_;
    return out;
  }
  int pick(int below) { return below <= 1 ? 0 : u8() % below; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Only canonical x87 values: the integer bit set exactly when the exponent is
// not zero. Unnormals cannot come out of the runtime's arithmetic.
inline long double extended_from(Input& in) {
  uint64_t mantissa = in.raw<uint64_t>();
  uint16_t sign_exponent = in.raw<uint16_t>();
  if ((sign_exponent & 0x7FFF) != 0)
    mantissa |= uint64_t{1} << 63;
  else
    mantissa &= ~(uint64_t{1} << 63);
  long double value = 0;
  std::memcpy(&value, &mantissa, 8);
  std::memcpy(reinterpret_cast<uint8_t*>(&value) + 8, &sign_exponent, 2);
  return value;
}

inline std::string bytes_of(const StringDescriptor* s) {
  if (s->length <= 0) return {};
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

// A descriptor over text the caller keeps alive, owned by no list.
inline StringDescriptor view_of(const std::string& text) {
  StringDescriptor d{};
  d.data = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
  d.length = static_cast<int32_t>(text.size());
  return d;
}

inline void clear_errors() {
  shared_flags.pending_error = 0;
  shared_flags.event_flag = 0;
}

// A critical error ends the process through process_exit, which would end
// the fuzzer without a report; abort instead so the input is saved.
inline void abort_on_process_exit() {
  add_exit_observer([](int code) {
    std::fprintf(stderr, "fuzz: the runtime ended the process (code %d)\n", code);
    std::abort();
  });
}

// Stops the run with the input saved when an invariant does not hold.
#define FUZZ_CHECK(condition, ...)                                            \
  do {                                                                        \
    if (!(condition)) {                                                       \
      std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__,      \
                   __LINE__, #condition);                                     \
      std::fprintf(stderr, "  " __VA_ARGS__);                                 \
      std::fprintf(stderr, "\n");                                             \
      std::abort();                                                           \
    }                                                                         \
  } while (0)

}  // namespace fuzz
