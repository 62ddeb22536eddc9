#pragma once
// The StaticArea: cells for module and procedure variables, taken by a bump
// pointer and given back only by a procedure restoring the pointer it saved.
// Blocks are never freed while the program runs, since variables live in
// them.
#include <cstdint>

inline constexpr uint64_t static_area_initial_size = 1048576;

// Every block starts with this header; its cells follow.
struct alignas(16) StaticBlockHeader {
  StaticBlockHeader* previous;  // the block obtained before this one, or null
  uint64_t size;                // bytes of cells after the header
};

struct StaticArea {
  uint8_t* base = nullptr;               // static_base: first cell of the newest block
  uint8_t* next = nullptr;               // static_next: the bump pointer
  uint8_t* limit = nullptr;              // static_limit: end of the newest block
  StaticBlockHeader* newest = nullptr;
};

void static_area_create(StaticArea& area);
void static_area_destroy(StaticArea& area);

uint8_t* static_area_alloc(StaticArea& area, uint32_t bytes);
void static_area_release(StaticArea& area, void* saved);
