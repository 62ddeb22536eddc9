#include "runtime/lifecycle/return_stack.h"

#include <cstdlib>
#include <limits>

#include "runtime/core/errors.h"

ReturnStack return_stack;

namespace {
constexpr int32_t err_out_of_stack_space = 256;
}

void return_stack_startup() {
  return_stack.count = 0;
  if (return_stack.points) return;
  void* block = std::malloc(static_cast<size_t>(return_stack_start_capacity) * sizeof(uint32_t));
  if (!block) {
    rt_error(err_out_of_stack_space);
    return;
  }
  return_stack.points = static_cast<uint32_t*>(block);
  return_stack.capacity = return_stack_start_capacity;
}

void rt_grow_return_stack() {
  // Doubling past the 32-bit range would wrap the capacity negative; the
  // test is made before the doubling so the count never overruns the block.
  if (return_stack.capacity <= 0 || return_stack.capacity > std::numeric_limits<int32_t>::max() / 2) {
    rt_error(err_out_of_stack_space);
    return;
  }
  const int32_t doubled = return_stack.capacity * 2;
  void* block = std::realloc(return_stack.points, static_cast<size_t>(doubled) * sizeof(uint32_t));
  if (!block) {
    rt_error(err_out_of_stack_space);
    return;
  }
  return_stack.points = static_cast<uint32_t*>(block);
  return_stack.capacity = doubled;
}
