#pragma once
// Writing runs of text cells: two bytes each, character then attribute.
#include <cstddef>
#include <cstdint>
#include <cstring>

inline void fill_cells(uint8_t* cells, size_t count, uint8_t character, uint8_t attribute) {
  const uint16_t cell = static_cast<uint16_t>(character | attribute << 8);  // little-endian pair
  for (size_t i = 0; i < count; ++i) std::memcpy(cells + 2 * i, &cell, 2);
}
