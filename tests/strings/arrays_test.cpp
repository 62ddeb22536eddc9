// Arrays: DIM of the game's string array, element access through the
// rounding and the index check, LBOUND/UBOUND, and lock records.
#include <climits>
#include <cmath>
#include <limits>

#include "runtime/strings/arrays.h"
#include "storage_test_support.h"

namespace storage_tests {
namespace {

// Exercises string arrays and lock records from allocation to release. DIM fills a descriptor
// slot, the descriptor supplies lower bound and count, and element() sends a float subscript
// through rounding, subtraction and the index check to reach a string. Failures give a null or
// zero result plus a code in shared_flags.pending_error, so the loops that check that code clear
// it before each case. Lock records are reset around each test because their ids and addresses are
// compared exactly.
class ArrayTest : public StorageTest {
 protected:
  // The base fixture is set up first here and torn down last below, so both lock resets run while
  // its set-up is in force.
  void SetUp() override {
    StorageTest::SetUp();
    memory_locks_reset_for_tests();
  }
  void TearDown() override {
    memory_locks_reset_for_tests();
    StorageTest::TearDown();
  }

  // What generated code does to reach element x of a one-dimensional array:
  // round, subtract the lower bound, check against the count.
  static StringDescriptor* element(ArrayDescriptor* a, float x) {
    // Widening is exact, so the rounding sees the float's own value and not a newly rounded one.
    const long double widened = x;
    // Unsigned subtraction wraps instead of overflowing: subscript 0 with lower bound 1 gives
    // UINT64_MAX, which the index check rejects like a subscript that is too large.
    const uint64_t offset = static_cast<uint64_t>(rt_round_to_int64(widened)) -
                            static_cast<uint64_t>(a[array_word::lower_bound(1)]);
    // A failed check returns index 0, so the lookup still yields a real element while the error is
    // pending.
    return array_string_elements(a)[rt_array_index_check(offset, a[array_word::count(1)])];
  }

  ArrayDescriptor* exits = nullptr;  // the descriptor slot, empty until DIM
};

TEST_F(ArrayTest, DimBuildsTheDescriptorAndEmptyElementsLastFirst) {
  ArrayDescriptor* a = rt_dim_string_array(&exits, 1, 16);
  ASSERT_EQ(exits, a);
  EXPECT_EQ(a[array_word::lower_bound(1)], 1u);
  EXPECT_EQ(a[array_word::count(1)], 16u);
  EXPECT_EQ(a[array_word::step(1)], 1u);
  EXPECT_EQ(a[array_word::flags], 3u);
  MemoryLockRecord* lock = array_lock(a, 1);
  EXPECT_EQ(lock->lock_kind, lock_kind_array);
  // Holds because SetUp restarted the numbering and this DIM takes the test's first lock.
  EXPECT_EQ(lock->lock_id, first_lock_id);

  StringDescriptor** elements = array_string_elements(a);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(elements[i]->length, 0);
    EXPECT_FALSE(elements[i]->temporary);
  }
  EXPECT_LT(elements[15]->list_index, elements[0]->list_index);
  // One live string per element and nothing else, which makes the unchanged count after the second
  // DIM meaningful.
  EXPECT_EQ(string_heap_live_count(), 16u);

  // A second DIM of the same slot does nothing.
  EXPECT_EQ(rt_dim_string_array(&exits, 1, 99), a);
  EXPECT_EQ(string_heap_live_count(), 16u);
}

// Bounds 5 to 4 leave 4 - 5 + 1 = 0 elements, so nothing is built and the slot keeps its null.
TEST_F(ArrayTest, DimWithUpperBelowLowerRaisesError9) {
  EXPECT_EQ(rt_dim_string_array(&exits, 5, 4), nullptr);
  EXPECT_EQ(exits, nullptr);
  EXPECT_EQ(shared_flags.pending_error.load(), 9);
}

TEST_F(ArrayTest, SubscriptsOfTheOneToSixteenArray) {
  struct Case {
    float subscript;
    int element;  // 0-based element reached; -1: error 9 and element 0
  };
  // Ties go to the even integer before the bound is subtracted: 1.5 and 2.5 both become 2 and
  // reach element 1. 16.4 rounds to 16, the last element, but 16.6 rounds to 17, whose offset 16
  // equals the count and fails. 0.5 becomes 0 and wraps.
  const Case cases[] = {
      {1, 0}, {16, 15}, {0, -1}, {17, -1}, {16.4f, 15}, {16.6f, -1},
      {0.5f, -1}, {1.5f, 1}, {2.5f, 1}, {-3, -1},
  };
  ArrayDescriptor* a = rt_dim_string_array(&exits, 1, 16);
  StringDescriptor** elements = array_string_elements(a);
  for (const Case& c : cases) {
    clear_errors();
    StringDescriptor* reached = element(a, c.subscript);
    if (c.element < 0) {
      EXPECT_EQ(shared_flags.pending_error.load(), 9) << c.subscript;
      EXPECT_EQ(reached, elements[0]) << c.subscript;
    } else {
      EXPECT_EQ(shared_flags.pending_error.load(), 0) << c.subscript;
      EXPECT_EQ(reached, elements[c.element]) << c.subscript;
    }
  }
}

TEST_F(ArrayTest, IndexCheckIsOneUnsignedComparison) {
  EXPECT_EQ(rt_array_index_check(15, 16), 15u);
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
  // UINT64_MAX is the offset of a subscript one below the lower bound, so no separate test for
  // negatives is needed.
  EXPECT_EQ(rt_array_index_check(UINT64_MAX, 16), 0u);
  EXPECT_EQ(shared_flags.pending_error.load(), 9);
}

TEST(RoundingTest, ToInt64TiesToEvenAndTopBitPatterns) {
  // The table relies on a 64-bit significand in long double: 2^63 - 0.5 needs all 64 bits and
  // would round to 2^63 in a narrower type before the call.
  constexpr long double two63 = 9223372036854775808.0L;
  struct Case {
    long double x;
    int64_t expected;
  };
  const Case cases[] = {
      {2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {-3.5L, -4}, {0.5L, 0}, {-0.5L, 0},
      {1.4999999L, 1}, {16.6L, 17}, {-7.0L, -7},
      {9223372036854775807.0L, INT64_MAX},
      {-two63, INT64_MIN},
      {two63, INT64_MIN},                        // 2^63 comes back as its bit pattern
      {two63 - 0.5L, INT64_MIN},                 // a tie rounding up to the even 2^63
      {two63 + 12345.0L, static_cast<int64_t>((uint64_t{1} << 63) + 12345)},
      {18446744073709551615.0L, -1},             // 2^64 - 1: all bits set
      // Chosen for values with no 64-bit pattern: the invalid-conversion value.
      {18446744073709551616.0L, INT64_MIN},
      {-two63 - 1.0L, INT64_MIN},
      {std::numeric_limits<long double>::infinity(), INT64_MIN},
      {-std::numeric_limits<long double>::infinity(), INT64_MIN},
      {std::numeric_limits<long double>::quiet_NaN(), INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(rt_round_to_int64(c.x), c.expected) << static_cast<double>(c.x);
}

TEST(RoundingTest, ToInt32FromSingleAndDouble) {
  struct Case {
    double x;
    int32_t expected;
  };
  // The range check applies after rounding: 2147483646.5 in size ties to the even 2147483646 and
  // fits, while 2147483647.5 becomes 2^31 and gives INT32_MIN.
  const Case cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {-1.5, -2}, {100.49, 100},
      {2147483647.0, INT32_MAX}, {-2147483648.0, INT32_MIN},
      {2147483647.5, INT32_MIN},   // rounds to 2^31, out of range
      {-2147483646.5, -2147483646}, {-2147483649.0, INT32_MIN},
      {2147483648.0, INT32_MIN}, {1e300, INT32_MIN},
      {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(rt_round_to_int32(c.x), c.expected) << c.x;

  // The f suffix selects the float version. Just below 2^31 floats lie 128 apart, hence 2147483648
  // - 128 = 2147483520.
  EXPECT_EQ(rt_round_to_int32(2.5f), 2);
  EXPECT_EQ(rt_round_to_int32(-3.5f), -4);
  EXPECT_EQ(rt_round_to_int32(2147483520.0f), 2147483520);  // largest float below 2^31
  EXPECT_EQ(rt_round_to_int32(2147483648.0f), INT32_MIN);
  EXPECT_EQ(rt_round_to_int32(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
}

TEST_F(ArrayTest, BoundsOfEachDimensionAndTheirErrors) {
  ArrayDescriptor* a = rt_dim_string_array(&exits, 1, 16);
  EXPECT_EQ(rt_lbound(a, 1, 1), 1);
  EXPECT_EQ(rt_ubound(a, 1, 1), 16);
  EXPECT_EQ(shared_flags.pending_error.load(), 0);

  struct Bad {
    int32_t dimension;
    int32_t dimensions;
  };
  // Valid dimensions run from 1 to the number given. The failure result 0 is also a possible
  // bound, as the two-dimensional case below shows, so only the pending error tells them apart.
  for (const Bad b : {Bad{0, 1}, Bad{2, 1}, Bad{-1, 1}}) {
    clear_errors();
    EXPECT_EQ(rt_lbound(a, b.dimension, b.dimensions), 0);
    EXPECT_EQ(shared_flags.pending_error.load(), 9);
    clear_errors();
    EXPECT_EQ(rt_ubound(a, b.dimension, b.dimensions), 0);
    EXPECT_EQ(shared_flags.pending_error.load(), 9);
  }

  // Dimension records are stored last dimension first.
  ArrayDescriptor two[array_word::total(2)] = {};
  // Built by hand instead of by DIM. Dimension d of n sits in record n - d + 1, and the upper
  // bound is lower + count - 1, so dimension 2 ends at -5 + 3 - 1 = -3.
  two[array_word::flags] = array_has_storage;
  two[array_word::lower_bound(1)] = static_cast<uint64_t>(-5);  // dimension 2
  two[array_word::count(1)] = 3;
  two[array_word::lower_bound(2)] = 0;  // dimension 1
  two[array_word::count(2)] = 10;
  clear_errors();
  EXPECT_EQ(rt_lbound(two, 1, 2), 0);
  EXPECT_EQ(rt_ubound(two, 1, 2), 9);
  EXPECT_EQ(rt_lbound(two, 2, 2), -5);
  EXPECT_EQ(rt_ubound(two, 2, 2), -3);
  EXPECT_EQ(shared_flags.pending_error.load(), 0);

  // The bounds are still in place, so the cleared flag alone causes the error.
  two[array_word::flags] = 0;  // no storage
  EXPECT_EQ(rt_ubound(two, 1, 2), 0);
  EXPECT_EQ(shared_flags.pending_error.load(), 9);
}

TEST_F(ArrayTest, LockIdsStartAtTwoToTheThirtyAndReusedRecordsGetNewOnes) {
  MemoryLockRecord* first = rt_lock_new();
  MemoryLockRecord* second = rt_lock_new();
  EXPECT_EQ(first->lock_id, 1073741824u);
  EXPECT_EQ(second->lock_id, 1073741825u);

  // A non-zero kind is set so that the later check for 0 proves the reused record was cleared.
  first->lock_kind = lock_kind_scope;
  rt_lock_release(first);
  EXPECT_EQ(first->lock_id, 0u);
  rt_lock_release(first);  // a second release is ignored
  MemoryLockRecord* reused = rt_lock_new();
  EXPECT_EQ(reused, first);
  EXPECT_EQ(reused->lock_id, 1073741826u);
  EXPECT_EQ(reused->lock_kind, 0);
  // Had the second release queued the record again, this call would return it while reused still
  // holds it.
  EXPECT_NE(rt_lock_new(), first);  // released once, handed out once
}

TEST_F(ArrayTest, ReleasingABlockOwningRecordFreesItsBlock) {
  MemoryLockRecord* r = rt_lock_new();
  r->lock_kind = lock_kind_owns_block;
  r->lock_block = storage_malloc(64);  // a leak here would show under the leak checker
  rt_lock_release(r);
  EXPECT_EQ(r->lock_block, nullptr);
}

TEST_F(ArrayTest, LockRecordsComeFromBlocksOfTenThousand) {
  MemoryLockRecord* previous = rt_lock_new();
  for (int i = 1; i < 10001; ++i) {
    MemoryLockRecord* next = rt_lock_new();
    ASSERT_EQ(next->lock_id, previous->lock_id + 1);
    // Records 2 to 10000 must directly follow their predecessors in memory. The 10001st may start
    // another block, so only its id is checked, which still has to continue the sequence.
    if (i < 10000) {
      ASSERT_EQ(next, previous + 1);
    }
    previous = next;
  }
}

}  // namespace
}  // namespace storage_tests
