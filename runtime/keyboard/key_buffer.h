#pragma once
// The BIOS key buffer in emulated memory: a ring of (character, scan code)
// pairs at offsets 30..60 from 0x400, head at 0x41A and tail at 0x41C.
// Key intake is the only writer of the slots and the tail; the program
// thread is the only writer of the head. A slot is filled before the tail
// moves past it, so the reader never sees a half-written pair.
#include <cstdint>

struct KeyPair {
  uint8_t character;
  uint8_t scan;
};

inline constexpr uint8_t key_buffer_first = 30;
inline constexpr uint8_t key_buffer_end = 62;      // one past the last slot
inline constexpr int key_buffer_capacity = 15;     // one slot always stays free

// Next slot offset after `offset`, wrapping from 62 to 30.
inline constexpr uint8_t key_buffer_advance(uint8_t offset) {
  return offset + 2 == key_buffer_end ? key_buffer_first : static_cast<uint8_t>(offset + 2);
}

// Key intake side: false when the buffer is full and the key was dropped.
bool key_buffer_put(uint8_t character, uint8_t scan);
// Program-thread side: false when the buffer is empty.
bool key_buffer_take(KeyPair& pair);
// Keys waiting, 0 to 15 (either side; a snapshot).
int key_buffer_count();
