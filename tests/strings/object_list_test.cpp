// Object lists: stable indexes and addresses, reuse of removed slots, the
// allocation-failure alerts, and lock-free reads racing with growth.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "runtime/core/message_box.h"
#include "runtime/strings/object_list.h"
#include "runtime/strings/storage_allocation.h"

namespace {

// Destroys the list when the test leaves scope, including when a failed ASSERT returns early. It
// takes sole ownership, so a test must not call list_destroy itself.
struct ListHolder {
  explicit ListHolder(ObjectList* list) : list(list) {}
  ~ListHolder() { list_destroy(list); }
  ObjectList* list;
};

// Tests pass the record size they asked for, not slot_size, because the slot also holds a trailer
// with the record's index.
bool all_zero(const void* record, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TEST(ObjectListTest, FirstBlocksHoldOneSlotThenThree) {
  ListHolder holder(list_new(40));
  ObjectList* list = holder.list;
  // 40 record bytes plus an 8-byte trailer.
  EXPECT_EQ(list->slot_size, 48u);
  EXPECT_EQ(list->block_count, 1u);

  // Each new block holds twice the previous capacity plus one: index 1, then 2 to 4, then a block
  // of 7 starting at 5. The adds of 3 and 4 must therefore leave block_count alone.
  EXPECT_EQ(list_add(list), 1);
  EXPECT_EQ(list->block_count, 2u);
  EXPECT_EQ(list->block_capacity, 1);
  EXPECT_EQ(list_add(list), 2);
  EXPECT_EQ(list->block_count, 3u);
  EXPECT_EQ(list->block_capacity, 3);
  EXPECT_EQ(list_add(list), 3);
  EXPECT_EQ(list_add(list), 4);
  EXPECT_EQ(list->block_count, 3u);
  EXPECT_EQ(list_add(list), 5);
  EXPECT_EQ(list->block_capacity, 7);
}

TEST(ObjectListTest, RemovedIndexIsReusedWithAZeroedRecordAtTheSameAddress) {
  ListHolder holder(list_new(32));
  ObjectList* list = holder.list;
  // The nonzero fill is what gives the later all_zero check its meaning: index 2 can only read as
  // zeros if the reuse cleared it.
  for (int i = 0; i < 3; ++i) std::memset(list_get(list, list_add(list)), 0x5A, 32);
  void* second = list_get(list, 2);

  EXPECT_EQ(list_remove(list, 2), -1);
  EXPECT_EQ(list_get(list, 2), nullptr);
  EXPECT_EQ(list_add(list), 2);
  EXPECT_EQ(list_get(list, 2), second);
  EXPECT_TRUE(all_zero(second, 32));
  EXPECT_EQ(list_get_index(list, second), 2);
  // Index 2 was the only free one and is live again, so the next add has to extend the list.
  EXPECT_EQ(list_add(list), 4);
}

TEST(ObjectListTest, RemoveAndGetOfBadIndexes) {
  ListHolder holder(list_new(16));
  ObjectList* list = holder.list;
  list_add(list);
  list_add(list);
  // Removal answers -1 for success and 0 when there was nothing to remove, so a second removal of
  // the same index is harmless.
  EXPECT_EQ(list_remove(list, 1), -1);
  EXPECT_EQ(list_remove(list, 1), 0);
  EXPECT_EQ(list_get_index(list, list_get(list, 2)), 2);
  // With two records added, 3 is the first index past the end.
  for (int64_t bad : {int64_t{0}, int64_t{-1}, int64_t{3}, INT64_MIN})
    EXPECT_EQ(list_remove(list, bad), 0) << bad;
  // Index 1 is in range but was removed above, so it must read as null like the others.
  for (int64_t bad : {int64_t{0}, int64_t{-1}, int64_t{3}, int64_t{1}, INT64_MAX})
    EXPECT_EQ(list_get(list, bad), nullptr) << bad;
}

TEST(ObjectListTest, RecordsKeepTheirAddressesAndFreeIndexesComeBackLastFirst) {
  ListHolder holder(list_new(112));
  ObjectList* list = holder.list;
  // Indexes start at 1; the dummy entry at 0 lets addresses[i] belong to index i.
  std::vector<void*> addresses(1);
  for (int64_t i = 1; i <= 5000; ++i) {
    ASSERT_EQ(list_add(list), i);
    void* record = list_get(list, i);
    ASSERT_TRUE(all_zero(record, 112));
    // Stamping each record makes an overlap visible: a later slot sharing these bytes would
    // normally fail its all_zero check.
    std::memset(record, static_cast<int>(i & 0xFF), 112);
    addresses.push_back(record);
  }
  for (int64_t i = 1; i <= 5000; ++i) ASSERT_EQ(list_get(list, i), addresses[i]) << i;
  // Frees 10, 20, up to 5000, so 5000 is the last one released and must be the first handed back.
  for (int64_t i = 10; i <= 5000; i += 10) ASSERT_EQ(list_remove(list, i), -1);
  for (int64_t i = 5000; i >= 10; i -= 10) {
    ASSERT_EQ(list_add(list), i);
    ASSERT_EQ(list_get(list, i), addresses[i]);
  }
  // All 500 freed indexes have been used up, so the list grows again.
  EXPECT_EQ(list_add(list), 5001);
}

// 13 bytes are padded to 16, and the 8-byte trailer brings the slot to 24.
TEST(ObjectListTest, OddRecordSizesArePaddedSoTheTrailerIsAligned) {
  ListHolder holder(list_new(13));
  EXPECT_EQ(holder.list->slot_size, 24u);
  const int64_t i = list_add(holder.list);
  auto* record = static_cast<uint8_t*>(list_get(holder.list, i));
  // Fills exactly the requested size; the index read back next shows that the trailer lies beyond
  // it.
  std::memset(record, 0xFF, 13);
  EXPECT_EQ(list_get_index(holder.list, record), i);
}

TEST(ObjectListDeathTest, FailedBlockShowsTwoAlertsThenEndsTheProgram) {
  // The statement runs in a child process, so the forced allocation failure does not reach later
  // tests. The list is created before the failure is armed, which leaves list_add as the call that
  // fails. The pattern is matched against the child's stderr, and its 48 is the padded slot size,
  // not the 40 requested.
  EXPECT_EXIT(
      {
        set_message_box_backend(nullptr);
        ObjectList* list = list_new(40);
        storage_fail_allocations_after(0);
        list_add(list);
      },
      ::testing::ExitedWithCode(0),
      "\\[Alert\\]\nlist_add: failed to allocate new buffer, structure size:\n\n"
      "\\[Alert\\]\n48\n\n\\[Critical Error #17\\]\nOut of memory\n");
}

// One thread adds and removes on a thread-safe list while another reads it
// without a lock: every index it reads is null or the record that index has
// had all along.
TEST(ObjectListThreadTest, LockFreeReadsSeeOldOrNewTableDuringGrowth) {
  constexpr int64_t target = 200000;
  ListHolder holder(list_new_threadsafe(80));
  ObjectList* list = holder.list;
  // Address of each index as published by the adding thread; null until then.
  std::vector<std::atomic<void*>> known(target + 1);
  std::atomic<bool> done{false};
  std::atomic<int64_t> bad_reads{0};
  std::atomic<int64_t> hits{0};
  std::atomic<bool> reading{false};

  std::thread reader([&] {
    std::mt19937 rng(7);
    reading.store(true, std::memory_order_release);
    while (!done.load(std::memory_order_acquire)) {
      // Mostly near the newest index, where the table is being replaced.
      const int64_t last = list->last_index.load(std::memory_order_relaxed);
      // Offsets run from 0 to span - 1 back from last + 1. With last at 10, the wide span of 12
      // gives 11 down to 0, so both invalid ends are tried as well.
      const int64_t span = rng() % 2 ? 64 : last + 2;
      const int64_t i = std::max<int64_t>(0, last + 1 - static_cast<int64_t>(rng() % span));
      void* record = list_get(list, i);
      if (record == nullptr) continue;
      hits.fetch_add(1, std::memory_order_relaxed);
      // Null here means the adder has not yet published the address, so only the trailer can be
      // checked. The bound matters because i can be target + 1, one past the end of known.
      void* expected = i <= target ? known[i].load(std::memory_order_acquire) : nullptr;
      // The record may be removed between list_get and this read, so a trailer of 0 is accepted;
      // another index is not.
      const int64_t trailer = list_get_index(list, record);
      if ((expected != nullptr && record != expected) || (trailer != i && trailer != 0))
        bad_reads.fetch_add(1, std::memory_order_relaxed);
    }
  });

  while (!reading.load(std::memory_order_acquire)) std::this_thread::yield();
  std::mt19937 rng(11);
  int64_t last = 0;
  while (last < target) {
    const int64_t i = list_add(list);
    // A reused index is lower than last, so only fresh indexes move the loop towards target.
    if (i > last) last = i;
    known[i].store(list_get(list, i), std::memory_order_release);
    // About one add in four is followed by a removal attempt. It may hit an index that is already
    // free, so the result is ignored.
    if (rng() % 4 == 0) list_remove(list, 1 + static_cast<int64_t>(rng() % last));
  }
  done.store(true, std::memory_order_release);
  reader.join();

  EXPECT_EQ(bad_reads.load(), 0);
  // Without any non-null read, the zero count of bad reads would prove nothing.
  EXPECT_GT(hits.load(), 0);
  EXPECT_EQ(list->last_index.load(), target);
  for (int64_t i = 1; i <= target; ++i) {
    void* record = list_get(list, i);
    ASSERT_TRUE(record == nullptr || record == known[i].load()) << i;
  }
}

// Adding and removing on two threads at once: an index is never live twice,
// and every removal of a live index succeeds.
TEST(ObjectListThreadTest, ConcurrentAddsAndRemovesKeepIndexesUnique) {
  constexpr int64_t max_adds = 2000000;
  constexpr int64_t wanted_reuses = 20000;
  ListHolder holder(list_new_threadsafe(16));
  ObjectList* list = holder.list;
  // Per index: 0 free, 1 live, 2 being removed.
  std::vector<std::atomic<int>> live(max_adds + 2);
  std::atomic<int64_t> duplicates{0};
  std::atomic<int64_t> failed_removals{0};
  std::atomic<bool> done{false};
  std::atomic<bool> removing{false};

  std::thread remover([&] {
    std::mt19937 rng(3);
    removing.store(true, std::memory_order_release);
    while (!done.load(std::memory_order_acquire)) {
      const int64_t last = list->last_index.load(std::memory_order_acquire);
      // Nothing has been added yet, and the modulo below would divide by zero.
      if (last == 0) continue;
      const int64_t i = 1 + static_cast<int64_t>(rng() % last);
      int expected = 1;
      // Claim the index first, so the adder may see it free only after.
      if (!live[i].compare_exchange_strong(expected, 2)) continue;
      // Only an index the adder has marked live gets this far, and this is the only removing
      // thread, so the removal has to succeed.
      if (list_remove(list, i) != -1) failed_removals.fetch_add(1);
      live[i].store(0, std::memory_order_release);
    }
  });

  while (!removing.load(std::memory_order_acquire)) std::this_thread::yield();
  int64_t reuses = 0;
  int64_t highest = 0;
  for (int64_t n = 0; n < max_adds && reuses < wanted_reuses; ++n) {
    const int64_t i = list_add(list);
    // Fresh indexes always exceed the highest so far, so anything at or below it came from a
    // removal.
    if (i <= highest) ++reuses;
    highest = std::max(highest, i);
    while (live[i].load(std::memory_order_acquire) == 2) std::this_thread::yield();
    // The list can hand an index back before the remover has stored 0, hence the wait on state 2.
    // After it, finding 1 means the index was given out while still live.
    int expected = 0;
    if (!live[i].compare_exchange_strong(expected, 1)) duplicates.fetch_add(1);
  }
  done.store(true, std::memory_order_release);
  remover.join();
  EXPECT_EQ(duplicates.load(), 0);
  EXPECT_EQ(failed_removals.load(), 0);
  // Fails if the loop ran into max_adds first, which would mean too little reuse was exercised.
  EXPECT_EQ(reuses, wanted_reuses);
}

}  // namespace
