#pragma once
// Text cells: two bytes each, character then attribute. Frame production
// reads the display page on another thread while the program writes it, so
// every cell of a text page is read and written as one relaxed 16-bit
// atomic: a frame sees each cell whole, old or new, and the next frame
// corrects a page caught halfway through an update.
#include <atomic>
#include <cstddef>
#include <cstdint>

inline uint16_t make_cell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character | attribute << 8);
}

inline void store_cell(uint8_t* cell, uint16_t value) {
  std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(cell)).store(value, std::memory_order_relaxed);
}

inline uint16_t load_cell(const uint8_t* cell) {
  return std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(cell)))
      .load(std::memory_order_relaxed);
}

inline void fill_cells(uint8_t* cells, size_t count, uint8_t character, uint8_t attribute) {
  const uint16_t value = make_cell(character, attribute);
  for (size_t i = 0; i < count; ++i) store_cell(cells + 2 * i, value);
}

// Copies count cells; the ranges may overlap (scrolling moves rows up).
inline void move_cells(uint8_t* to, const uint8_t* from, size_t count) {
  if (to < from) {
    for (size_t i = 0; i < count; ++i) store_cell(to + 2 * i, load_cell(from + 2 * i));
  } else {
    for (size_t i = count; i-- > 0;) store_cell(to + 2 * i, load_cell(from + 2 * i));
  }
}
