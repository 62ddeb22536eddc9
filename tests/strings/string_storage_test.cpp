// String storage: start-up state, temporaries, assignment paths, heap
// compaction and growth, the low-memory area and the static area.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/strings/string_storage_state.h"
#include "storage_test_support.h"

namespace storage_tests {
namespace {

using StartupTest = StorageTest;

// Drives string storage through its rt_ calls, then checks the state left behind: descriptor
// fields, list counts, bytes in use and words in the data block. A descriptor points at bytes in
// the string heap, in the low-memory part of the data block or in a buffer of the caller, and a
// temporary also holds a slot in a list that clean-up unwinds from the top. Assignment links these
// areas: it either takes over a temporary's bytes or copies them, and may move strings to make
// room. The order of calls matters, since it decides slots and addresses. The last tests cover the
// static area, a separate bump allocator.
TEST_F(StartupTest, SharedConstantsLiveInTheDataBlockWithRecords) {
  // The top 8 bytes stay zero, and the two constants take a 4-byte record each, which leaves the
  // top at 65520.
  EXPECT_EQ(data_block_top(), 65536u - 8 - 4 - 4);
  for (uint32_t offset = 65528; offset < 65536; ++offset) EXPECT_EQ(data_block()[offset], 0);

  ASSERT_NE(empty_string, nullptr);
  ASSERT_NE(single_space, nullptr);
  EXPECT_EQ(text_of(empty_string), "");
  EXPECT_EQ(text_of(single_space), " ");
  EXPECT_TRUE(empty_string->in_low_memory);
  EXPECT_FALSE(empty_string->temporary);

  // Records grow down from the lowered top: length, then data offset.
  EXPECT_EQ(empty_string->low_memory_record_offset, 65524);
  EXPECT_EQ(data_block_word(65524), 0);
  // Both records hold offset 256: the empty string takes no bytes, so the single space starts at
  // the same place.
  EXPECT_EQ(data_block_word(65526), 256);
  EXPECT_EQ(single_space->low_memory_record_offset, 65520);
  EXPECT_EQ(data_block_word(65520), 1);
  EXPECT_EQ(data_block_word(65522), 256);

  // 256 bytes lie below the first string, and the single space adds one.
  EXPECT_EQ(low_memory_string_used(), 257u);
  // An empty list counts 1, because slot 0 is not handed out: a temp_index of 0 means that the
  // string is not on the list.
  EXPECT_EQ(temp_count(), 1u);
  EXPECT_EQ(string_heap_used(), 0u);
  EXPECT_EQ(string_heap_size(), 1048576u);
}

TEST_F(StartupTest, RunningStartUpAgainChangesNothing) {
  StringDescriptor* before = empty_string;
  // A second run that did its work again would take two more records and lower the top by 8.
  string_storage_startup();
  EXPECT_EQ(empty_string, before);
  EXPECT_EQ(data_block_top(), 65520u);
}

using TempStringTest = StorageTest;

TEST_F(TempStringTest, CleanupAtItsBaseReleasesNothingAndReturnsTheValue) {
  StringDescriptor* kept = temp_text("kept");
  const uint32_t base = temp_count();
  // The value passed through does not fit in 32 bits, so a cut to a narrower type would show here.
  EXPECT_EQ(rt_temp_cleanup(base, -1234567890123), -1234567890123);
  EXPECT_EQ(temp_count(), base);
  EXPECT_EQ(text_of(kept), "kept");
}

TEST_F(TempStringTest, OutOfOrderReleaseKeepsTheTopUntilTheSlotsAboveGo) {
  const uint32_t base = temp_count();
  StringDescriptor* a = temp_text("a");
  StringDescriptor* b = temp_text("b");
  StringDescriptor* c = temp_text("c");
  // b sits below c, so its slot can only be marked dead; lowering the count now would drop c from
  // the list while it is still live.
  rt_string_free(b);
  EXPECT_EQ(temp_count(), base + 3);
  rt_string_free(c);  // c was on top: the dead slot of b goes with it
  EXPECT_EQ(temp_count(), base + 1);

  StringDescriptor* d = temp_text("d");
  StringDescriptor* e = temp_text("e");
  rt_string_free(d);
  EXPECT_EQ(rt_temp_cleanup(base, 7), 7);  // skips d's dead slot, releases e and a
  EXPECT_EQ(temp_count(), base);
  EXPECT_EQ(string_heap_live_count(), 0u);
  EXPECT_EQ(string_heap_used(), 0u);
  (void)a;
  (void)e;
}

TEST_F(TempStringTest, CleanupBelowSlotOneStopsAtSlotOne) {
  temp_text("x");
  temp_text("y");
  // A base of 0 lies below the first usable slot. Clean-up must stop at 1, or the next temporary
  // would get index 0 and look unlisted.
  EXPECT_EQ(rt_temp_cleanup(0, 3), 3);
  EXPECT_EQ(temp_count(), 1u);
  StringDescriptor* next = temp_text("z");
  EXPECT_EQ(next->temp_index, 1u);
}

TEST_F(TempStringTest, MakeTemporaryListsAStringOnceAndCleanupReleasesIt) {
  const uint32_t base = temp_count();
  StringDescriptor* result = variable_text("result");
  EXPECT_EQ(rt_string_make_temporary(result), result);
  // The second call must find the string already listed. With two slots for one descriptor,
  // clean-up would release it twice.
  EXPECT_EQ(rt_string_make_temporary(result), result);
  EXPECT_EQ(temp_count(), base + 1);
  EXPECT_TRUE(result->temporary);
  rt_temp_cleanup(base, 0);
  EXPECT_EQ(string_heap_live_count(), 0u);
  // Released descriptors are reused last in, first out, so the next one handed out shows which was
  // released last.
  EXPECT_TRUE(next_descriptor_is(result));
}

TEST_F(TempStringTest, ListDoublesPastItsCapacityAndEmptiesAgain) {
  const uint32_t base = temp_count();
  // The count starts at 1, so these literals take slots 1 to 65535, the last index the list holds
  // before it must grow. The next literal doubles the capacity.
  for (int i = 0; i < 65535; ++i) rt_string_literal("", 0);
  EXPECT_EQ(temp_list_capacity(), 65535u);
  rt_string_literal("", 0);
  EXPECT_EQ(temp_list_capacity(), 131070u);
  EXPECT_EQ(temp_count(), base + 65536);
  rt_temp_cleanup(base, 0);
  EXPECT_EQ(temp_count(), base);
}

using AssignTest = StorageTest;

TEST_F(AssignTest, TemporaryHandsItsBytesAndSlotToTheVariable) {
  StringDescriptor* v = variable_text("old value");
  StringDescriptor* t = temp_text("new value!");
  uint8_t* bytes = t->data;
  // The heap keeps a list of its strings apart from the temporary list, and list_index is the
  // place in it. The variable must take over this slot along with the bytes, so that the heap
  // finds the new owner when it moves them.
  const uint32_t slot = t->list_index;
  const uint32_t top = temp_count();

  EXPECT_EQ(rt_string_assign(v, t), v);
  EXPECT_EQ(v->data, bytes);
  EXPECT_EQ(v->list_index, slot);
  EXPECT_EQ(text_of(v), "new value!");
  EXPECT_EQ(temp_count(), top - 1);
  // Only one string is live: the variable's old bytes were given up when it took those of the
  // temporary.
  EXPECT_EQ(string_heap_live_count(), 1u);
  EXPECT_TRUE(next_descriptor_is(t));
}

TEST_F(AssignTest, LiteralIsCopiedAndItsDescriptorReleased) {
  StringDescriptor* v = rt_string_new(0, false);
  static const char text[] = "HELLO";
  StringDescriptor* lit = rt_string_literal(text, 5);
  rt_string_assign(v, lit);
  EXPECT_EQ(text_of(v), "HELLO");
  // The variable needs bytes of its own: a literal's descriptor points at the program's constant,
  // which must not be changed or released through a variable.
  EXPECT_NE(v->data, reinterpret_cast<const uint8_t*>(text));
  EXPECT_TRUE(next_descriptor_is(lit));
}

TEST_F(AssignTest, ShorterValueIsCopiedInPlace) {
  StringDescriptor* v = variable_text("a long value");
  StringDescriptor* w = variable_text("neighbour");
  uint8_t* place = v->data;
  // 5 bytes fit in the 12 already held, so the string stays where it is and the neighbour is not
  // touched.
  rt_string_assign(v, rt_string_from_text("short"));
  EXPECT_EQ(v->data, place);
  EXPECT_EQ(text_of(v), "short");
  EXPECT_EQ(text_of(w), "neighbour");
}

TEST_F(AssignTest, LastStringGrowsInPlaceUpToTheHeapEndThenMoves) {
  StringDescriptor* v = rt_string_new(0, false);
  uint8_t* place = v->data;
  // The bytes from the start of v to the end of the heap, which is the longest value v can take
  // without moving.
  const uint64_t room = string_heap_size() - (place - string_heap_start());
  const std::string fits(room, 'x');
  rt_string_assign(v, rt_string_literal(fits.data(), static_cast<int32_t>(fits.size())));
  EXPECT_EQ(v->data, place);
  EXPECT_EQ(string_heap_used(), string_heap_size());
  EXPECT_EQ(text_of(v), fits);

  // One byte more than the heap can hold in place. The address is not compared, since making room
  // may move the whole heap; the source text lies outside it and stays valid.
  const std::string too_long(room + 1, 'y');
  rt_string_assign(v, rt_string_literal(too_long.data(), static_cast<int32_t>(too_long.size())));
  EXPECT_EQ(text_of(v), too_long);
}

TEST_F(AssignTest, StringGrowsInPlaceIntoTheSpareBytesBeforeItsNeighbour) {
  StringDescriptor* v = variable_text("abc");  // the temporary's bytes, 32 spare after them
  StringDescriptor* w = rt_string_new(9, false);
  fill(w, "neighbour");
  uint8_t* place = v->data;
  ASSERT_EQ(w->data, place + 3 + 32);
  // 35 bytes end exactly where the neighbour begins, the longest value that still fits in place.
  const std::string grown(3 + 32, 'g');
  rt_string_assign(v, rt_string_from_text(grown.c_str()));
  EXPECT_EQ(v->data, place);
  EXPECT_EQ(text_of(v), grown);

  // The 36th byte would overwrite the first byte of the neighbour, so the string has to move to
  // the end.
  const std::string too_long(3 + 33, 'h');
  rt_string_assign(v, rt_string_from_text(too_long.c_str()));
  EXPECT_NE(v->data, place);
  EXPECT_EQ(text_of(v), too_long);
  EXPECT_EQ(text_of(w), "neighbour");
  // A relocated string sits at the end with no spare bytes after it.
  EXPECT_EQ(string_heap_used(), static_cast<uint64_t>(v->data + v->length - string_heap_start()));
}

TEST_F(AssignTest, StringFollowedOnlyByDeadSlotsCutsTheListAndGrowsInPlace) {
  StringDescriptor* t = temp_text("abc");
  StringDescriptor* v = rt_string_new(0, false);
  rt_string_assign(v, t);  // v moves to the temporary's slot; its own slot dies
  // The growth below depends on this layout: v in slot 0 and a dead slot 1 after it. If it does
  // not hold, the test stops here.
  ASSERT_EQ(v->list_index, 0u);
  ASSERT_EQ(string_heap_list_count(), 2u);
  uint8_t* place = v->data;
  const std::string grown(200, 'q');
  rt_string_assign(v, rt_string_from_text(grown.c_str()));
  EXPECT_EQ(v->data, place);
  EXPECT_EQ(text_of(v), grown);
  // With no live string after v, the dead slot is cut off and v counts as the last string, so it
  // can grow from 3 to 200 bytes where it is.
  EXPECT_EQ(string_heap_list_count(), 1u);
  EXPECT_EQ(string_heap_used(), 200u);
}

struct FixedCase {
  const char* value;
  const char* expected;
};

// The target keeps its 5 bytes whatever the source holds: "AB" gets three spaces, "ABCDEFG" loses
// "FG" and an empty value gives five spaces.
TEST_F(AssignTest, FixedLengthTargetIsPaddedOrCut) {
  const FixedCase cases[] = {
      {"AB", "AB   "}, {"ABCDEFG", "ABCDE"}, {"", "     "}, {"VWXYZ", "VWXYZ"},
  };
  for (const FixedCase& c : cases) {
    char storage[6] = "-----";
    StringDescriptor* f = rt_string_new_fixed(storage, 5, false);
    StringDescriptor* src = rt_string_from_text(c.value);
    rt_string_assign(f, src);
    EXPECT_EQ(text_of(f), c.expected) << "value " << c.value;
    // The five dashes leave the terminating zero at index 5, so a write past the fixed length
    // would show there.
    EXPECT_EQ(storage[5], '\0');
    EXPECT_TRUE(next_descriptor_is(src));
    rt_string_free(f);
  }
}

TEST_F(AssignTest, AssigningAStringToItselfChangesNothing) {
  char storage[4] = {'f', 'i', 'x', 'd'};
  // One string of each kind, as each takes its own path in assignment. For the temporary, the
  // usual release of the source would also destroy the target.
  StringDescriptor* strings[] = {variable_text("variable"), temp_text("temporary"),
                                 rt_string_new_fixed(storage, 4, false)};
  for (StringDescriptor* s : strings) {
    const std::string before = text_of(s);
    uint8_t* place = s->data;
    const uint32_t temps = temp_count();
    EXPECT_EQ(rt_string_assign(s, s), s);
    EXPECT_EQ(text_of(s), before);
    EXPECT_EQ(s->data, place);
    EXPECT_EQ(temp_count(), temps);
  }
  // The fixed string uses the caller's buffer, so only the other two count as live in the heap.
  EXPECT_EQ(string_heap_live_count(), 2u);
}

TEST_F(AssignTest, VariableToVariableCopiesAndKeepsTheSource) {
  StringDescriptor* a = variable_text("short");
  StringDescriptor* b = variable_text(std::string(100, 'b'));
  // The source is not a temporary, so it must keep its bytes; sharing them would let a later
  // change to one variable show in the other.
  rt_string_assign(a, b);
  EXPECT_EQ(text_of(a), std::string(100, 'b'));
  EXPECT_EQ(text_of(b), std::string(100, 'b'));
  EXPECT_NE(a->data, b->data);
}

using HeapTest = StorageTest;

TEST_F(HeapTest, FreeingTheLastStringGivesItsBytesBack) {
  StringDescriptor* a = variable_text("first");
  const uint64_t after_a = string_heap_used();
  StringDescriptor* b = rt_string_new(100, false);
  rt_string_free(b);
  // Use falls back to the end of a plus its 32 spare bytes. Once no string is left, both the bytes
  // and the list go back to zero.
  EXPECT_EQ(string_heap_used(),
            static_cast<uint64_t>(a->data - string_heap_start()) + a->length + 32);
  EXPECT_LE(string_heap_used(), after_a);
  rt_string_free(a);
  EXPECT_EQ(string_heap_used(), 0u);
  EXPECT_EQ(string_heap_list_count(), 0u);
}

TEST_F(HeapTest, CompactionClosesWideGapsAndLeavesNarrowOnes) {
  StringHeap& heap = storage().heap;
  StringDescriptor* a = variable_text("aaaa");  // 32 spare bytes after it
  StringDescriptor* gone = variable_text(std::string(100, 'x'));
  StringDescriptor* b = variable_text("bbbb");
  rt_string_free(gone);
  uint8_t* a_place = a->data;
  heap_compact(heap, 0);
  EXPECT_EQ(a->data, a_place);  // a gap of exactly 32 bytes stays
  // The gap of 164 bytes is closed completely, so a has no spare bytes left after it.
  EXPECT_EQ(b->data, a->data + a->length);  // gap of 32 + 100 + 32 closed
  EXPECT_EQ(text_of(b), "bbbb");

  StringDescriptor* c = variable_text("cccc");  // 32 spare bytes between b and c
  uint8_t* c_place = c->data;
  heap_compact(heap, 0);
  EXPECT_EQ(c->data, c_place);
  // Compaction also drops the spare bytes after the last string, so use ends at its last byte.
  EXPECT_EQ(string_heap_used(), static_cast<uint64_t>(c->data + 4 - string_heap_start()));
}

TEST_F(HeapTest, MoreThanHalfFullAfterCompactionDoublesPlusTheRequest) {
  const std::string big(600000, 'B');
  StringDescriptor* a = variable_text(big);
  StringDescriptor* small = variable_text("small");
  // The heap could not hold the 600000 bytes twice, so the size stays the same only because the
  // variable took over the temporary's bytes.
  EXPECT_EQ(string_heap_size(), 1048576u);

  // 600005 bytes are live, more than half of 1048576, and 500000 more do not fit even after
  // compaction. The new size is 2597184.
  StringDescriptor* c = rt_string_new(500000, false);
  EXPECT_EQ(string_heap_size(), 2u * 1048576 + 500000 + 32);
  EXPECT_EQ(text_of(a), big);
  EXPECT_EQ(text_of(small), "small");
  const uint8_t* start = string_heap_start();
  // Growth may move the heap, so every live descriptor must point into the new block with its
  // whole length inside.
  for (const StringDescriptor* s : {a, small, c}) {
    EXPECT_GE(s->data, start);
    EXPECT_LE(s->data + s->length, start + string_heap_size());
  }
}

TEST_F(HeapTest, ListPacksDeadSlotsAndDoublesWhenMostlyLive) {
  std::vector<StringDescriptor*> all;
  for (int i = 0; i < 65535; ++i) all.push_back(rt_string_new(0, false));
  std::vector<StringDescriptor*> keep;
  for (int i = 0; i < 65535; ++i) {
    // Keeps every fourth string and the last one. The last must live, or freeing the strings at
    // the end would shorten the list and leave fewer dead slots to pack.
    if (i % 4 == 0 || i == 65534)
      keep.push_back(all[i]);
    else
      rt_string_free(all[i]);
  }
  EXPECT_EQ(string_heap_list_count(), 65535u);
  keep.push_back(rt_string_new(0, false));  // fills the last entry
  StringDescriptor* packed = rt_string_new(0, false);
  EXPECT_EQ(string_heap_list_capacity(), 65535u);
  // 16385 strings were kept and one was added, so after packing the next free slot is 16386.
  // Packing keeps the order, as the loop below checks.
  EXPECT_EQ(packed->list_index, keep.size());
  for (size_t i = 0; i < keep.size(); ++i) ASSERT_EQ(keep[i]->list_index, i);

  while (string_heap_list_count() <= string_heap_list_capacity()) rt_string_new(0, false);
  // The list is now full with no dead slot to reclaim, so this string forces it to double.
  rt_string_new(0, false);
  EXPECT_EQ(string_heap_list_capacity(), 131070u);
  EXPECT_EQ(string_heap_live_count(), string_heap_list_count());
}

using DescriptorTest = StorageTest;

TEST_F(DescriptorTest, The65537thLiveDescriptorComesFromASecondBlock) {
  EXPECT_EQ(descriptor_blocks_obtained(), 1u);
  char byte = 'x';
  // The two start-up constants already hold descriptors from the first block of 65536. Fixed
  // strings over one local byte fill the rest without using the heap.
  std::vector<StringDescriptor*> live{empty_string, single_space};
  while (live.size() < 65536) live.push_back(rt_string_new_fixed(&byte, 1, false));
  EXPECT_EQ(descriptor_blocks_obtained(), 1u);
  StringDescriptor* next = rt_string_new_fixed(&byte, 1, false);
  EXPECT_EQ(descriptor_blocks_obtained(), 2u);
  // A descriptor handed out twice would make two strings share one state.
  for (StringDescriptor* s : live) ASSERT_NE(s, next);
  EXPECT_EQ(next->length, 1);
  EXPECT_EQ(next->temp_index, 0u);
}

TEST_F(DescriptorTest, ReusedDescriptorComesBackZeroed) {
  StringDescriptor* t = temp_text("temporary");
  rt_string_free(t);
  char byte = 'x';
  StringDescriptor* f = rt_string_new_fixed(&byte, 1, false);
  // The checks below mean something only if this is the released descriptor, which still held the
  // temporary's fields when it was freed.
  ASSERT_EQ(f, t);
  EXPECT_FALSE(f->temporary);
  EXPECT_EQ(f->temp_index, 0u);
  EXPECT_EQ(f->list_index, 0u);
  EXPECT_EQ(f->low_memory_record, nullptr);
}

using LowMemoryTest = StorageTest;

TEST_F(LowMemoryTest, PermanentStringGetsARecordAndAssignmentUpdatesIt) {
  const uint32_t top = data_block_top();
  StringDescriptor* s = rt_string_new_low_memory(3, false);
  EXPECT_EQ(data_block_top(), top - 4);
  EXPECT_EQ(s->low_memory_record_offset, top - 4);
  // The first byte after the single space at 256.
  EXPECT_EQ(data_block_offset(s->data), 257u);
  EXPECT_EQ(data_block_word(top - 4), 3);
  EXPECT_EQ(data_block_word(top - 2), 257);

  rt_string_assign(s, rt_string_from_text("a longer value"));  // last slot: grows in place
  EXPECT_EQ(text_of(s), "a longer value");
  EXPECT_EQ(data_block_offset(s->data), 257u);
  EXPECT_EQ(data_block_word(top - 4), 14);
  // Growth here adds exactly the 14 bytes of the value, with no spare bytes after them.
  EXPECT_EQ(low_memory_string_used(), 257u + 14);
}

TEST_F(LowMemoryTest, TemporaryHasNoRecordAndIsTakenOverByALowMemoryVariable) {
  StringDescriptor* v = rt_string_new_low_memory(0, false);
  const uint32_t top = data_block_top();
  StringDescriptor* t = rt_string_new_low_memory(5, true);
  fill(t, "HELLO");
  EXPECT_EQ(data_block_top(), top);
  EXPECT_EQ(t->low_memory_record, nullptr);
  uint8_t* bytes = t->data;
  rt_string_assign(v, t);
  EXPECT_EQ(v->data, bytes);
  // The variable keeps its own record, which must be rewritten with the length and offset of the
  // bytes it took over.
  EXPECT_EQ(data_block_word(v->low_memory_record_offset), 5);
  EXPECT_EQ(data_block_word(v->low_memory_record_offset + 2), data_block_offset(bytes));
}

TEST_F(LowMemoryTest, CompactionMovesStringsDownAndRewritesTheirRecords) {
  StringDescriptor* gone = rt_string_new_low_memory(30000, false);
  StringDescriptor* kept = rt_string_new_low_memory(4, false);
  fill(kept, "KEEP");
  rt_string_free(gone);
  // Before compaction 30261 bytes are in use, and 35300 more would pass the end of the 65536-byte
  // block. Closing the gap moves kept to 257 and leaves room from 261 on.
  StringDescriptor* big = rt_string_new_low_memory(35300, false);  // only fits after compaction
  EXPECT_EQ(text_of(kept), "KEEP");
  EXPECT_EQ(data_block_offset(kept->data), 257u);
  EXPECT_EQ(data_block_word(kept->low_memory_record_offset + 2), 257);
  EXPECT_EQ(data_block_offset(big->data), 261u);
  EXPECT_EQ(text_of(single_space), " ");
}

TEST_F(LowMemoryTest, ARecordThatMeetsReleasedBytesMakesRoomByCompacting) {
  StringDescriptor* gone = rt_string_new_low_memory(30000, false);
  rt_string_free(gone);  // its bytes stay in use until a compaction
  const uint32_t top = data_block_top();
  const uint32_t used = static_cast<uint32_t>(low_memory_string_used());
  ASSERT_EQ(used, 257u + 30000);
  // The bytes fit below the top; the record above them only after compaction.
  StringDescriptor* s = rt_string_new_low_memory(top - used - 2, false);
  EXPECT_EQ(data_block_offset(s->data), 257u);
  EXPECT_EQ(data_block_top(), top - 4);
  EXPECT_EQ(data_block_word(top - 4), top - used - 2);
  EXPECT_EQ(data_block_word(top - 2), 257);

  rt_string_free(s);
  // A temporary takes no record, so it can fill the area up to 2 bytes below the top. Once it is
  // released, the record of the fixed string needs those bytes back.
  StringDescriptor* filler = rt_string_new_low_memory(data_block_top() - 257 - 2, true);
  rt_string_free(filler);
  StringDescriptor* fixed = rt_string_new_fixed(data_block() + 8, 4, false);
  EXPECT_EQ(data_block_word(fixed->low_memory_record_offset), 4);
  EXPECT_EQ(low_memory_string_used(), 257u);
}

TEST_F(LowMemoryTest, ProcedureRestoresTheDataBlockTop) {
  const uint32_t saved = data_block_top();
  StringDescriptor* local = rt_string_new_low_memory(2, false);
  EXPECT_EQ(data_block_top(), saved - 4);
  // The string is released before the top goes back up, so no live string has a record in the
  // space given up.
  rt_string_free(local);
  set_data_block_top(saved);
  EXPECT_EQ(data_block_top(), saved);
}

TEST_F(LowMemoryTest, FixedStringGetsARecordOnlyWhenItLiesInTheDataBlock) {
  const uint32_t top = data_block_top();
  StringDescriptor* inside = rt_string_new_fixed(data_block() + 16, 8, false);
  EXPECT_EQ(data_block_top(), top - 4);
  EXPECT_EQ(data_block_word(top - 4), 8);
  EXPECT_EQ(data_block_word(top - 2), 16);
  rt_string_assign(inside, rt_string_from_text("AB"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data_block() + 16), 8), "AB      ");

  char outside_bytes[4];
  StringDescriptor* outside = rt_string_new_fixed(outside_bytes, 4, false);
  // Offset 0 counts as outside the data block, so a string at its very first byte gets no record.
  StringDescriptor* first_byte = rt_string_new_fixed(data_block(), 4, false);
  StringDescriptor* temporary = rt_string_new_fixed(data_block() + 32, 4, true);
  // The top has not moved since the first string, which shows that none of these three took a
  // record.
  EXPECT_EQ(data_block_top(), top - 4);
  EXPECT_EQ(outside->low_memory_record, nullptr);
  EXPECT_EQ(first_byte->low_memory_record, nullptr);
  EXPECT_EQ(temporary->low_memory_record, nullptr);
}

using StaticAreaTest = StorageTest;

TEST_F(StaticAreaTest, CellsAreRoundedToEightBytes) {
  struct Case {
    uint32_t bytes;
    uint64_t advance;
  };
  // Sizes go up to the next multiple of 8, so 20 bytes advance the pointer by 24. A request for 0
  // bytes returns the current pointer and does not move it.
  for (const Case c : {Case{0, 0}, Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{20, 24}}) {
    auto* before = static_cast<uint8_t*>(static_next());
    EXPECT_EQ(rt_static_alloc(c.bytes), before);
    EXPECT_EQ(static_cast<uint8_t*>(static_next()) - before, static_cast<ptrdiff_t>(c.advance))
        << c.bytes << " bytes";
  }
}

TEST_F(StaticAreaTest, ReleaseRestoresTheSavedPointer) {
  void* saved = static_next();
  rt_static_alloc(100);
  rt_static_release(saved);
  EXPECT_EQ(static_next(), saved);
}

TEST_F(StaticAreaTest, ReleaseOfAValueFromBeforeANewBlockResetsToTheNewBase) {
  void* saved = static_next();
  auto* old_base = static_cast<uint8_t*>(static_base());
  const uint64_t old_size = static_cast<uint8_t*>(static_limit()) - old_base;
  // Exactly the rest of the block does not fit: the bump pointer must stay
  // below the limit.
  const uint64_t request = old_base + old_size - static_cast<uint8_t*>(saved);
  void* cell = rt_static_alloc(static_cast<uint32_t>(request));
  EXPECT_NE(cell, saved);
  EXPECT_EQ(cell, static_base());
  // The new block holds the request plus twice the old size.
  EXPECT_EQ(static_cast<uint8_t*>(static_limit()) - static_cast<uint8_t*>(static_base()),
            static_cast<ptrdiff_t>(request + 2 * old_size));
  std::memset(cell, 0xAB, request);  // the whole request is usable
  rt_static_alloc(64);
  // The saved pointer belongs to the earlier block and cannot become the bump pointer of this one,
  // so everything in the new block is released instead.
  rt_static_release(saved);
  EXPECT_EQ(static_next(), static_base());
}

}  // namespace
}  // namespace storage_tests
