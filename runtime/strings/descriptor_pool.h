#pragma once
// Where StringDescriptors come from: blocks of 65,536 zero-filled records
// that are never returned, and a free stack of released descriptors that is
// used first, last released first.
#include <cstdint>

#include "runtime/strings/string_descriptor.h"

inline constexpr uint32_t descriptors_per_block = 65536;
inline constexpr uint32_t descriptor_stack_initial_capacity = 65536;

struct DescriptorBlock {
  DescriptorBlock* previous;  // the block obtained before this one, or null
  StringDescriptor records[descriptors_per_block];
};

struct DescriptorPool {
  DescriptorBlock* current = nullptr;      // newest block; records are carved from it
  uint32_t current_used = 0;               // records of `current` handed out at least once
  uint64_t blocks_obtained = 0;
  StringDescriptor** free_stack = nullptr; // released descriptors, entries 0 to free_top - 1
  uint32_t free_top = 0;
  uint32_t free_capacity = 0;
};

void descriptor_pool_create(DescriptorPool& pool);
// Frees every block and the free stack (tests only: live descriptors dangle).
void descriptor_pool_destroy(DescriptorPool& pool);

// A descriptor with every field zero.
StringDescriptor* descriptor_hand_out(DescriptorPool& pool);
void descriptor_release(DescriptorPool& pool, StringDescriptor* s);
