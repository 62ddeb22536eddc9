#pragma once
// A fresh keyboard per test, and views of everything key intake feeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "runtime/core/low_memory.h"
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/full_screen_request.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/keyboard/key_buffer.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/lifecycle/timing.h"
#include "support/keyboard_reset.h"

namespace keyboard_tests {

struct Pair {
  int character, scan;
  bool operator==(const Pair&) const = default;
};

inline void PrintTo(const Pair& p, std::ostream* os) { *os << "(" << p.character << ", " << p.scan << ")"; }


// Everything waiting in the BIOS key buffer, oldest first; empties it.
inline std::vector<Pair> take_buffer() {
  std::vector<Pair> pairs;
  KeyPair p;
  while (key_buffer_take(p)) pairs.push_back({p.character, p.scan});
  return pairs;
}

inline std::vector<int32_t> take_events() {
  std::vector<int32_t> values;
  while (int32_t v = rt_key_event()) values.push_back(v);
  return values;
}

// The bytes INP(&H60) would return before it starts repeating itself.
inline std::vector<int> take_scan_codes() {
  std::vector<int> codes;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(keyboard.scan_code_queue.mutex);
      if (keyboard.scan_code_queue.count == 0) return codes;
    }
    codes.push_back(scan_code_read());
  }
}

inline uint8_t flag_byte(uint32_t address) { return peek_shared(address); }

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_keyboard(); }
  void TearDown() override { reset_keyboard(); }
};

}  // namespace keyboard_tests
