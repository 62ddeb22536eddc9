#pragma once
// Fixture for the string function tests: a fresh statement (temporaries base
// saved, no error pending) per test, and helpers that make each kind of
// argument a function can be handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "runtime/core/shared_flags.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_storage.h"

namespace string_function_tests {

inline void clear_errors() {
  shared_flags.pending_error = 0;
  shared_flags.event_flag = 0;
}

inline std::string bytes_of(const StringDescriptor* s) {
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

class StringFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    string_storage_startup();  // does nothing once the storage is up
    clear_errors();
    base = temp_count();
  }

  void TearDown() override {
    rt_temp_cleanup(base, 0);
    EXPECT_EQ(temp_count(), base);
    for (StringDescriptor* v : variables) rt_string_free(v);
    clear_errors();
  }

  // A reusable temporary: heap bytes listed only on the TempStringList.
  StringDescriptor* temp(const std::string& text) {
    StringDescriptor* s = rt_string_new(static_cast<uint32_t>(text.size()), true);
    if (!text.empty()) std::copy(text.begin(), text.end(), s->data);
    return s;
  }

  // A permanent variable, released at the end of the test.
  StringDescriptor* variable(const std::string& text) {
    StringDescriptor* v = rt_string_new(0, false);
    variables.push_back(v);
    return rt_string_assign(v, temp(text));
  }

  // A read-only temporary over text the fixture keeps alive.
  StringDescriptor* literal(const std::string& text) {
    const std::string& kept = literal_texts.emplace_back(text);
    return rt_string_literal(kept.data(), static_cast<int32_t>(kept.size()));
  }

  // Descriptors are handed out last-released first, so a descriptor was just
  // released exactly when the next hand-out returns it.
  bool next_descriptor_is(const StringDescriptor* s) { return rt_string_new(0, true) == s; }

  uint32_t base = 0;
  std::vector<StringDescriptor*> variables;
  std::deque<std::string> literal_texts;  // deque: elements never move
};

}  // namespace string_function_tests
