// Allocation failures in string storage end the program with the
// out-of-memory box of the allocation that failed.
#include <string>
#include <vector>

#include "runtime/core/message_box.h"
#include "runtime/strings/memory_locks.h"
#include "storage_test_support.h"

namespace storage_tests {
namespace {

// Hands out and releases n descriptors, so later hand-outs need no block.
void prime_descriptors(int n) {
  static char byte = 'x';
  std::vector<StringDescriptor*> made;
  for (int i = 0; i < n; ++i) made.push_back(rt_string_new_fixed(&byte, 1, false));
  // Released only after all n exist. Releasing inside the first loop would hand out the same
  // descriptor again and again and prime just one.
  for (StringDescriptor* s : made) rt_string_free(s);
}

// Each scenario calls this after its setup, so that the setup's own allocations succeed and the
// next one is the one that fails.
void fail_from_now() { storage_fail_allocations_after(0); }

void static_area_block() {
  fail_from_now();
  rt_static_alloc(2 * 1048576);
}

void descriptor_block() {
  static char byte = 'x';
  for (int i = 2; i < 65536; ++i) rt_string_new_fixed(&byte, 1, false);
  fail_from_now();
  rt_string_new_fixed(&byte, 1, false);
}

// Here the failure comes while strings are released: the stack that holds free descriptors has to
// grow. All strings are made first because making them needs memory too.
void descriptor_free_stack() {
  static char byte = 'x';
  std::vector<StringDescriptor*> made;
  for (int i = 0; i < 65537; ++i) made.push_back(rt_string_new_fixed(&byte, 1, false));
  fail_from_now();
  for (StringDescriptor* s : made) rt_string_free(s);
}

// Primed so that the list, not the supply of descriptors, runs out first. The strings have length
// 0 so that they do not use up the low-memory area either.
void low_memory_list() {
  prime_descriptors(65600);
  for (int i = 2; i < 65536; ++i) rt_string_new_low_memory(0, true);
  fail_from_now();
  rt_string_new_low_memory(0, true);
}

void heap_list() {
  prime_descriptors(65600);
  for (int i = 0; i < 65536; ++i) rt_string_new(0, false);
  fail_from_now();
  rt_string_new(0, false);
}

void temp_list() {
  prime_descriptors(65600);
  for (int i = 0; i < 65535; ++i) rt_string_literal("", 0);
  fail_from_now();
  rt_string_literal("", 0);
}

// Twice the 1048576 bytes the heap starts with, so it has to grow.
void string_heap() {
  fail_from_now();
  rt_string_new(2 * 1048576, false);
}

// Fails by size alone, like the next two scenarios, so no allocation is made to fail.
void low_memory_area_too_small() { rt_string_new_low_memory(70000, false); }

void no_room_for_record() {
  // Bytes up to 3 below the top fit; the record's 4 bytes then do not.
  rt_string_new_low_memory(data_block_top() - 257 - 3, false);
}

// The temporary takes up the space, then a fixed variable inside the data block asks for a record
// that no longer fits.
void no_room_for_fixed_record() {
  rt_string_new_low_memory(data_block_top() - 257 - 3, true);
  rt_string_new_fixed(data_block() + 16, 4, false);
}

// Reset first so that no earlier block can supply the record.
void lock_record_block() {
  memory_locks_reset_for_tests();
  fail_from_now();
  rt_lock_new();
}

struct CriticalCase {
  const char* what;
  int number;
  void (*run)();
};

const CriticalCase critical_cases[] = {
    {"static area block", 504, static_area_block},
    {"descriptor block", 505, descriptor_block},
    {"descriptor free stack", 508, descriptor_free_stack},
    {"low-memory list", 509, low_memory_list},
    {"heap list", 510, heap_list},
    {"temporary list", 511, temp_list},
    {"string heap", 512, string_heap},
    {"low-memory area too small", 513, low_memory_area_too_small},
    {"low-memory record", 514, no_room_for_record},
    {"fixed string record", 515, no_room_for_fixed_record},
    {"lock record block", 516, lock_record_block},
};

using StorageDeathTest = StorageTest;

TEST_F(StorageDeathTest, EachAllocationFailureShowsItsOwnOutOfMemoryBox) {
  for (const CriticalCase& c : critical_cases) {
    // The table holds runtime numbers while the box shows them less 500: 504 appears as "Critical
    // Error #4". The brackets are escaped because the text is matched as a regular expression.
    const std::string box =
        "\\[Critical Error #" + std::to_string(c.number - 500) + "\\]\nOut of memory\n";
    // The statement runs in a child process, so exhausted lists and failing allocations do not
    // carry over to the next case. The exit code must be 0: the program ends in an orderly way
    // after the box, not by a crash.
    EXPECT_EXIT(
        {
          set_message_box_backend(nullptr);
          string_storage_reset_for_tests();
          c.run();
        },
        ::testing::ExitedWithCode(0), box)
        << c.what;
  }
}

}  // namespace
}  // namespace storage_tests
