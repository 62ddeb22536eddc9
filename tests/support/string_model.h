#pragma once
// The string functions written over std::string from their BASIC meaning,
// for the model test and the fuzzer to check the runtime against.
#include <algorithm>
#include <cstdint>
#include <string>

namespace string_model {

inline std::string mid(const std::string& s, int64_t start, int64_t n, bool n_given) {
  const int64_t len = static_cast<int64_t>(s.size());
  const int64_t first = std::max<int64_t>(start, 1);
  const int64_t end = n_given ? std::min(start + n, len + 1) : len + 1;  // one past the last position
  if (first > len || end <= first) return "";
  return s.substr(static_cast<size_t>(first - 1), static_cast<size_t>(end - first));
}

inline int32_t instr(int64_t start, const std::string& s, const std::string& sub) {
  if (s.empty() || (start <= 0 && sub.empty())) return 0;
  start = std::max<int64_t>(start, 1);
  if (start > static_cast<int64_t>(s.size())) return 0;
  const size_t at = s.find(sub, static_cast<size_t>(start - 1));
  return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

// Walks the positions MID$(target, start, n) names, paired with src's bytes.
inline void mid_assign(std::string& target, int64_t start, int64_t n, const std::string& src, bool n_given) {
  const int64_t count =
      n_given ? std::min<int64_t>(n, static_cast<int64_t>(src.size())) : static_cast<int64_t>(src.size());
  const std::string from = src;  // src may be target itself
  for (int64_t i = 0; i < count; i++) {
    const int64_t position = start + i;
    if (position >= 1 && position <= static_cast<int64_t>(target.size()))
      target[static_cast<size_t>(position - 1)] = from[static_cast<size_t>(i)];
  }
}

inline std::string change_case(std::string s, bool upper) {
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

inline std::string ltrim(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first);
}

inline std::string rtrim(const std::string& s) {
  const size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? "" : s.substr(0, last + 1);
}

// -1, 0 or 1 by byte values (char may be signed; BASIC compares bytes).
inline int order(const std::string& a, const std::string& b) {
  auto byte_less = [](char x, char y) { return uint8_t(x) < uint8_t(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byte_less)) return -1;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byte_less)) return 1;
  return 0;
}

}  // namespace string_model
