#pragma once
// The GOSUB return-point stack of generated code. The program pushes the
// number of the place just after each GOSUB and RETURN pops it; 0 means
// "leave the procedure". Program thread only.
#include <cstdint>

struct ReturnStack {
  uint32_t* points = nullptr;  // return-point numbers, count of them in use
  uint32_t count = 0;
  int32_t capacity = 0;        // entries the block holds
};

extern ReturnStack return_stack;

inline constexpr int32_t return_stack_start_capacity = 16384;

// The program's first entry: an empty stack with room for the start
// capacity. Calling it again empties the stack and keeps the block.
void return_stack_startup();

// Doubles the capacity, keeping the entries. A capacity that cannot double
// within 32 bits, or a block that cannot be had, is the critical error 256
// ("Out of stack space").
void rt_grow_return_stack();
