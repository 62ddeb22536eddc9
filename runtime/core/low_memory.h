#pragma once
// The emulated PC low memory: one byte array indexed by real-mode linear
// address. BASIC programs may PEEK any of it, so the layout is fixed.
#include <atomic>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t low_memory_size = 1114099;

// Addresses in the emulated memory map.
namespace mem {
inline constexpr uint32_t keyboard_flags1 = 0x417;   // shift, ctrl, alt, lock states, insert
inline constexpr uint32_t keyboard_flags2 = 0x418;   // left ctrl/alt, SysReq, pause, scroll key, insert key
inline constexpr uint32_t key_buffer_head = 0x41A;   // offset from 0x400, starts at 30
inline constexpr uint32_t key_buffer_tail = 0x41C;   // offset from 0x400, starts at 30
inline constexpr uint32_t key_buffer_base = 0x400;   // head and tail are offsets from here
inline constexpr uint32_t key_buffer_ring = 0x41E;   // 16 slots of (character, scan code)
inline constexpr uint32_t tick_count = 0x46C;        // 3 bytes little-endian, ticks since midnight
inline constexpr uint32_t keyboard_flags3 = 0x496;   // right ctrl/alt, enhanced keyboard
inline constexpr uint32_t data_block = 0x500;        // 64 KB string data block
inline constexpr uint32_t data_block_size = 65536;
inline constexpr uint32_t vga_pixels = 0xA0000;      // 320x200 256-colour pixel memory
inline constexpr uint32_t text_pages = 0xB8000;      // text-mode cell memory
}  // namespace mem

struct EmulatedLowMemory {
  alignas(64) uint8_t bytes[low_memory_size];
};

extern EmulatedLowMemory low_memory;

inline uint8_t* low_memory_at(uint32_t address) { return low_memory.bytes + address; }

// Bytes that another thread reads or writes at the same time (key buffer
// head and tail, flag bytes, tick count) go through these, so each access is
// one indivisible byte as the flag protocols assume.
inline uint8_t peek_shared(uint32_t address) {
  return std::atomic_ref<uint8_t>(low_memory.bytes[address]).load(std::memory_order_acquire);
}
inline void poke_shared(uint32_t address, uint8_t value) {
  std::atomic_ref<uint8_t>(low_memory.bytes[address]).store(value, std::memory_order_release);
}

inline uint16_t peek16(uint32_t address) {
  return static_cast<uint16_t>(low_memory.bytes[address] | (low_memory.bytes[address + 1] << 8));
}
inline void poke16(uint32_t address, uint16_t value) {
  low_memory.bytes[address] = static_cast<uint8_t>(value);
  low_memory.bytes[address + 1] = static_cast<uint8_t>(value >> 8);
}
