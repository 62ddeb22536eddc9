#pragma once
// Shared by the string storage, array and object list tests: a fresh storage
// per test, byte views of strings and of the emulated data block.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/core/low_memory.h"
#include "runtime/core/shared_flags.h"
#include "runtime/strings/storage_allocation.h"
#include "runtime/strings/string_storage.h"

namespace storage_tests {

inline void clear_errors() {
  shared_flags.pending_error = 0;
  shared_flags.event_flag = 0;
}

inline std::string text_of(const StringDescriptor* s) {
  if (s->length == 0) return {};
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

inline void fill(StringDescriptor* s, const std::string& text) {
  if (!text.empty()) std::copy(text.begin(), text.end(), s->data);
}

// A new temporary heap string holding text.
inline StringDescriptor* temp_text(const std::string& text) {
  StringDescriptor* s = rt_string_new(static_cast<uint32_t>(text.size()), true);
  fill(s, text);
  return s;
}

// A permanent heap string holding text (the temporary is taken over).
inline StringDescriptor* variable_text(const std::string& text) {
  StringDescriptor* v = rt_string_new(0, false);
  return rt_string_assign(v, temp_text(text));
}

inline uint8_t* data_block() { return low_memory_at(mem::data_block); }

inline uint16_t data_block_word(uint32_t offset) { return peek16(mem::data_block + offset); }

inline uint32_t data_block_offset(const void* p) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - data_block());
}

// Descriptors come back last released first, so s was just released exactly
// when the next hand-out returns it.
inline bool next_descriptor_is(const StringDescriptor* s) {
  return rt_string_literal("", 0) == s;
}

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage_fail_allocations_after(-1);
    string_storage_reset_for_tests();
    clear_errors();
  }
  void TearDown() override {
    string_storage_reset_for_tests();
    clear_errors();
  }
};

}  // namespace storage_tests
