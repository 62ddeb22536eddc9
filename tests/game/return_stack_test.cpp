/*
 * Checks that a full return stack doubles its capacity with its entries intact, and that a
 * capacity too large to double ends the process.
 */
#include <gtest/gtest.h>

#include <climits>

#include "runtime/core/shared_flags.h"
#include "runtime/lifecycle/return_stack.h"

namespace {

TEST(ReturnStack, GrowingDoublesAndKeepsTheEntries) {
  return_stack_startup();
  ASSERT_EQ(return_stack.capacity, return_stack_start_capacity);
  for (uint32_t i = 0; i < static_cast<uint32_t>(return_stack_start_capacity); ++i) {
    return_stack.points[return_stack.count++] = i % 19;
    // Growth comes with the push that fills the last slot, so only the loop's final pass triggers
    // it.
    if (return_stack.count >= static_cast<uint32_t>(return_stack.capacity)) rt_grow_return_stack();
  }
  EXPECT_EQ(return_stack.capacity, 2 * return_stack_start_capacity);
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
  for (uint32_t i = 0; i < return_stack.count; ++i) ASSERT_EQ(return_stack.points[i], i % 19) << i;
  return_stack_startup();
  EXPECT_EQ(return_stack.count, 0u);
}

TEST(ReturnStackDeathTest, ACapacityThatCannotDoubleIsOutOfStackSpace) {
  return_stack_startup();
  // 1073741824 doubled is one past INT_MAX. The block runs in a child process, so this process's
  // return_stack keeps its real capacity.
  EXPECT_EXIT(
      {
        return_stack.capacity = INT_MAX / 2 + 1;
        rt_grow_return_stack();
      },
      ::testing::ExitedWithCode(0), "Out of stack space");
}

}  // namespace
