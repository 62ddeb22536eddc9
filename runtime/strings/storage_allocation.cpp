#include "runtime/strings/storage_allocation.h"

#include <atomic>
#include <cstdlib>

#include "runtime/core/errors.h"

namespace {

// Allocations left before they start failing; negative means never. Object
// lists allocate on more than one thread, hence atomic.
std::atomic<int64_t> allocations_before_failure{-1};

bool allocation_allowed() {
  int64_t left = allocations_before_failure.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) return false;
    if (allocations_before_failure.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
      return true;
  }
  return true;
}

}  // namespace

void* storage_malloc(std::size_t bytes) {
  return allocation_allowed() ? std::malloc(bytes) : nullptr;
}

void* storage_calloc(std::size_t count, std::size_t size) {
  return allocation_allowed() ? std::calloc(count, size) : nullptr;
}

void* storage_realloc(void* block, std::size_t bytes) {
  return allocation_allowed() ? std::realloc(block, bytes) : nullptr;
}

void storage_free(void* block) { std::free(block); }

void storage_out_of_memory(int32_t code) {
  rt_error(code);
  // Critical errors end the process inside rt_error; never carry on with a
  // block that does not exist.
  std::abort();
}

void storage_fail_allocations_after(int64_t successes) {
  allocations_before_failure.store(successes < 0 ? -1 : successes, std::memory_order_relaxed);
}
