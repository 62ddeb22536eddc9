// Long random runs of string operations checked against plain std::string
// values, and a million statements' worth of temporaries.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/strings/string_storage_state.h"
#include "storage_test_support.h"

namespace storage_tests {
namespace {

// Where a string's bytes live. The model needs it because a fixed string keeps its length on
// assignment and low-memory strings must stay small.
enum class Kind { heap, low_memory, fixed };

// A string the test owns, with the value it must hold.
struct Tracked {
  StringDescriptor* s;
  std::string value;
  Kind kind;
  // Kept with the entry so that the storage lives as long as the variable; null for the other
  // kinds and for the fixed string inside the data block.
  std::shared_ptr<uint8_t[]> buffer;  // a fixed string's storage
};

// A source for an assignment: its descriptor and its value.
struct Source {
  StringDescriptor* s;
  std::string value;
};

// The storage's own bookkeeping must agree with itself: every live string
// of an area lies inside the used part, in slot order, without overlap, and
// knows its slot; every record says what its string holds.
void expect_area_consistent(const StringList& list, const uint8_t* base, uint64_t first,
                            uint64_t used, uint64_t limit) {
  ASSERT_LE(used, limit);
  // Starts at the first usable offset of the area: 0 for the heap, 256 for low memory.
  uint64_t previous_end = first;
  for (uint32_t i = 0; i < list.count; ++i) {
    const StringDescriptor* s = list.slots[i];
    if (s == dead_slot()) continue;
    ASSERT_EQ(s->list_index, i);
    const uint64_t start = static_cast<uint64_t>(s->data - base);
    // Gaps between strings are allowed, overlap is not. A string of length 0 may start exactly
    // where its predecessor ended.
    ASSERT_GE(start, previous_end) << "slot " << i;
    previous_end = start + static_cast<uint64_t>(s->length);
    ASSERT_LE(previous_end, used) << "slot " << i;
  }
}

void expect_record_matches(const StringDescriptor* s) {
  if (s->low_memory_record == nullptr) return;
  // A record is two 16-bit words in the data block: the length, then the offset of the bytes. A
  // string that moved or changed length without its record being updated fails here.
  ASSERT_EQ(data_block_word(s->low_memory_record_offset), static_cast<uint16_t>(s->length));
  ASSERT_EQ(data_block_word(s->low_memory_record_offset + 2u), data_block_offset(s->data));
}

// Applies random operations to the storage and the same change to a std::string beside each
// variable, then compares the two. The choices come from one seeded generator, so a failing seed
// can be run again.
class StorageModel {
 public:
  explicit StorageModel(uint32_t seed) : rng_(seed) {}

  void run(int statements) {
    for (int i = 0; i < 4; ++i) add_heap_variable(random_text(200000 + pick(200000)));
    // A fixed-length variable inside the data block carries a record.
    StringDescriptor* in_block = rt_string_new_fixed(data_block() + 16, 8, false);
    // Eight zero bytes are expected without filling them first, and there is no buffer because the
    // data block owns the storage.
    vars_.push_back({in_block, std::string(8, '\0'), Kind::fixed, nullptr});
    for (int i = 0; i < statements; ++i) {
      statement();
      // A failed ASSERT leaves only the helper it stands in, so the loop has to ask for itself
      // whether to stop.
      if (::testing::Test::HasFatalFailure()) return;
      // A full check after every statement would be slow, so it runs on every 16th and whenever
      // the heap has a new start. On a 16th statement heap_moved() is not called, and a move is
      // then reported one statement later.
      if (i % 16 == 0 || heap_moved()) check();
      if (::testing::Test::HasFatalFailure()) return;
    }
    check();
  }

  uint64_t largest_heap() const { return largest_heap_; }

 private:
  // Gives 0 to n - 1, and 0 for n = 0, which would otherwise divide by zero.
  uint32_t pick(uint32_t n) { return n ? static_cast<uint32_t>(rng_() % n) : 0; }
  bool chance(uint32_t percent) { return pick(100) < percent; }

  // Any byte values; eight bytes per step of a xorshift seeded from rng_.
  std::string random_text(size_t n) {
    std::string text(n, '\0');
    // The lowest bit is set because a xorshift that starts at 0 stays at 0.
    uint64_t x = (static_cast<uint64_t>(rng_()) << 32 | rng_()) | 1;
    for (size_t i = 0; i < n; i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      // The last step may be short: 13 bytes are filled as 8 and then 5.
      std::memcpy(&text[i], &x, std::min<size_t>(8, n - i));
    }
    return text;
  }

  // Of 100 rolls, 70 give 0 to 40 bytes, 27 give 41 to 2040 and 3 give 20000 to 299999, so large
  // strings are rare but still force the heap to compact or grow. With small_only the range is 0
  // to 199.
  size_t random_length(bool small_only) {
    const uint32_t roll = pick(100);
    if (roll < 70 || small_only) return pick(small_only ? 200 : 41);
    if (roll < 97) return 41 + pick(2000);
    return 20000 + pick(280000);
  }

  void statement() {
    const uint32_t base = temp_count();
    // Done at the start, when the clean-up of the previous statement has already released the
    // literals that point at these texts.
    literals_.clear();
    // Cases 0 to 6 come up once in 12 each; the other five values all lead to an assignment.
    switch (pick(12)) {
      case 0: if (vars_.size() < 200) add_heap_variable(random_text(random_length(false))); break;
      case 1: free_variable(); break;
      case 2: churn_temporaries(); break;
      case 3: make_variable_temporary(); break;
      case 4: add_low_memory_variable(); break;
      case 5: add_fixed_variable(); break;
      case 6: procedure(); break;
      default: assign_random(); break;
    }
    // The second argument is a value the clean-up passes through, so an expression result can
    // survive it.
    EXPECT_EQ(rt_temp_cleanup(base, 42), 42);
    ASSERT_EQ(temp_count(), base);
    largest_heap_ = std::max(largest_heap_, string_heap_size());
  }

  StringDescriptor* heap_temporary(const std::string& text) {
    StringDescriptor* s = rt_string_new(static_cast<uint32_t>(text.size()), true);
    fill(s, text);
    return s;
  }

  // Any kind of value a statement can hand to an assignment.
  Source random_source(Tracked& target) {
    // Low-memory strings share a data block of limited size, so their sources are kept short.
    const bool small = target.kind == Kind::low_memory;
    switch (pick(6)) {
      case 0: {
        // The literal points at this text, so it must not move. A deque keeps its elements in
        // place when it grows; a vector would relocate them.
        const std::string& text = literals_.emplace_back(random_text(random_length(small)));
        return {rt_string_literal(text.data(), static_cast<int32_t>(text.size())), text};
      }
      case 1: {
        std::string text = random_text(pick(200));
        StringDescriptor* s = rt_string_new_low_memory(static_cast<uint32_t>(text.size()), true);
        fill(s, text);
        return {s, text};
      }
      case 2: {
        std::string text = random_text(1 + pick(64));
        // Kept until the model ends, so the temporary's storage outlives the statement.
        auto& buffer = scratch_.emplace_back(new uint8_t[text.size()]);
        StringDescriptor* s = rt_string_new_fixed(buffer.get(), static_cast<int32_t>(text.size()), true);
        fill(s, text);
        return {s, text};
      }
      case 3:
        if (!vars_.empty()) {
          Tracked& other = vars_[pick(static_cast<uint32_t>(vars_.size()))];
          // A variable too long for a low-memory target is passed over, and the case falls through
          // to a new heap temporary.
          if (!small || other.value.size() <= 300) return {other.s, other.value};
        }
        [[fallthrough]];
      default: {
        std::string text = random_text(random_length(small));
        return {heap_temporary(text), text};
      }
    }
  }

  void assign_random() {
    if (vars_.empty()) return;
    Tracked& target = vars_[pick(static_cast<uint32_t>(vars_.size()))];
    // Three times in a hundred a variable is assigned to itself. The value is copied into the
    // source, so it stays right while the target's value is replaced.
    Source source = chance(3) ? Source{target.s, target.value} : random_source(target);
    ASSERT_EQ(rt_string_assign(target.s, source.s), target.s);
    if (target.kind == Kind::fixed) {
      // A fixed string is cut or padded with spaces to its own length: 8 bytes assigned "abc" hold
      // "abc" and five spaces.
      std::string value = source.value.substr(0, target.value.size());
      value.resize(target.value.size(), ' ');
      target.value = value;
    } else {
      target.value = source.value;
    }
  }

  void add_heap_variable(const std::string& text) {
    StringDescriptor* v = rt_string_new(0, false);
    vars_.push_back({v, "", Kind::heap, nullptr});
    ASSERT_EQ(rt_string_assign(v, heap_temporary(text)), v);
    vars_.back().value = text;
  }

  void add_low_memory_variable() {
    // At most 40 strings of up to 199 bytes, under 8000 bytes in all. Running out of low memory
    // would end the program, not fail the test.
    if (count_of(Kind::low_memory) >= 40) return;
    std::string text = random_text(pick(200));
    StringDescriptor* s = rt_string_new_low_memory(static_cast<uint32_t>(text.size()), false);
    fill(s, text);
    vars_.push_back({s, text, Kind::low_memory, nullptr});
  }

  void add_fixed_variable() {
    if (count_of(Kind::fixed) >= 20) return;
    std::string text = random_text(1 + pick(64));
    std::shared_ptr<uint8_t[]> buffer(new uint8_t[text.size()]);
    StringDescriptor* s = rt_string_new_fixed(buffer.get(), static_cast<int32_t>(text.size()), false);
    fill(s, text);
    vars_.push_back({s, text, Kind::fixed, buffer});
  }

  void free_variable() {
    if (vars_.empty()) return;
    const size_t i = pick(static_cast<uint32_t>(vars_.size()));
    rt_string_free(vars_[i].s);
    vars_.erase(vars_.begin() + static_cast<std::ptrdiff_t>(i));
  }

  void make_variable_temporary() {
    for (size_t i = 0; i < vars_.size(); ++i) {
      if (vars_[i].kind != Kind::heap || !chance(20)) continue;
      rt_string_make_temporary(vars_[i].s);  // released by this statement's clean-up
      // The model gives up the variable here, because from now on the clean-up owns it. Returning
      // at once also avoids using the index after the erase.
      vars_.erase(vars_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }

  // Temporaries made and released in any order inside one statement.
  void churn_temporaries() {
    std::vector<StringDescriptor*> temps;
    const uint32_t n = 1 + pick(6);
    for (uint32_t i = 0; i < n; ++i) {
      if (chance(30))
        temps.push_back(rt_string_new_low_memory(pick(100), true));
      else
        temps.push_back(heap_temporary(random_text(random_length(false))));
    }
    // Released entries are set to null; the rest are left for the clean-up at the end of the
    // statement.
    for (StringDescriptor*& t : temps)
      if (chance(50)) rt_string_free(std::exchange(t, nullptr));
  }

  // A procedure: locals made on entry and given back on exit.
  void procedure() {
    const uint32_t base = temp_count();
    void* saved_static = static_next();
    const uint32_t saved_top = data_block_top();
    // Locals are added behind the existing variables and nothing is removed meanwhile, so every
    // entry past this point is a local.
    const size_t outer = vars_.size();
    // The bound is drawn again on each pass, which gives between one and four passes.
    for (uint32_t i = 0; i < 1 + pick(4); ++i) {
      rt_static_alloc(pick(64));
      if (chance(50)) add_low_memory_variable(); else add_heap_variable(random_text(random_length(false)));
    }
    for (uint32_t i = 0; i < 8; ++i) {
      assign_random();
      rt_temp_cleanup(base, 0);
    }
    check();
    // The locals go first, then the temporaries, and only then are the static area and the top of
    // the data block put back, so no string is left in space that has been given up.
    while (vars_.size() > outer) {
      rt_string_free(vars_.back().s);
      vars_.pop_back();
    }
    rt_temp_cleanup(base, 0);
    rt_static_release(saved_static);
    set_data_block_top(saved_top);
  }

  size_t count_of(Kind kind) const {
    size_t n = 0;
    for (const Tracked& t : vars_) n += t.kind == kind;
    return n;
  }

  bool heap_moved() {
    const uint8_t* start = string_heap_start();
    const bool moved = start != last_heap_start_;
    last_heap_start_ = start;
    return moved;
  }

  void check() {
    for (const Tracked& t : vars_) {
      ASSERT_EQ(t.s->length, static_cast<int32_t>(t.value.size()));
      // Compared inside ASSERT_TRUE so that a failure does not print strings of several hundred
      // thousand bytes.
      ASSERT_TRUE(text_of(t.s) == t.value) << "string of kind " << static_cast<int>(t.kind);
      expect_record_matches(t.s);
    }
    StringStorage& st = storage();
    expect_area_consistent(st.heap.list, st.heap.block, 0, st.heap.used, st.heap.size);
    expect_area_consistent(st.low_memory.list, data_block(), 256, st.low_memory.used,
                           st.low_memory.top);
    ASSERT_EQ(text_of(single_space), " ");
    ASSERT_EQ(empty_string->length, 0);
  }

  // The sequence of this generator is fixed by the C++ standard, so a seed gives the same numbers
  // on every platform.
  std::mt19937 rng_;
  std::vector<Tracked> vars_;
  std::deque<std::string> literals_;  // the texts of this statement's literals
  std::deque<std::unique_ptr<uint8_t[]>> scratch_;  // storage of temporary fixed strings
  const uint8_t* last_heap_start_ = nullptr;
  uint64_t largest_heap_ = 0;
};

using StorageModelTest = StorageTest;

TEST_F(StorageModelTest, RandomOperationsKeepEveryStringsValue) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Each seed starts from fresh storage, so the heap's growth and any failure depend on that
    // seed alone.
    string_storage_reset_for_tests();
    StorageModel model(seed);
    model.run(40000);
    if (HasFatalFailure()) return;
    // The large strings at the start make the heap grow at least once.
    EXPECT_GT(model.largest_heap(), 1048576u);
  }
}

TEST_F(StorageModelTest, AMillionStatementsOfTemporariesStayBounded) {
  static const char look[] = "LOOK";
  static const char around[] = "AROUND THE PARK";
  static const char prompt[] = "> ";
  StringDescriptor* command = rt_string_new(0, false);
  StringDescriptor* echo = rt_string_new(0, false);
  // Taken after the two variables are made; each statement must bring the list back to this count.
  const uint32_t base = temp_count();
  uint64_t largest_heap = 0;
  uint64_t largest_used = 0;
  std::string expected_command;

  for (int i = 0; i < 1000000; ++i) {
    StringDescriptor* a = rt_string_literal(look, 4);
    StringDescriptor* b = rt_string_literal(around, 15);
    rt_string_literal(prompt, 2);
    // Lengths run from 8 to 31, so the variable's size keeps changing from one statement to the
    // next.
    const uint32_t n = 8 + static_cast<uint32_t>(i % 24);
    StringDescriptor* t = rt_string_new(n, true);
    for (uint32_t k = 0; k < n; ++k) t->data[k] = static_cast<uint8_t>('A' + (i + k) % 26);
    rt_string_assign(command, t);
    // Now and then a copy that must grow: it scans the dead slots that the
    // statements since leave behind.
    if (i % 100 == 0) rt_string_assign(echo, (i / 100) % 2 ? a : b);
    rt_temp_cleanup(base, 0);
    // FAIL leaves the test at the first leak, instead of reporting it again for each later
    // statement.
    if (temp_count() != base) FAIL() << "statement " << i << " left temporaries";
    largest_heap = std::max(largest_heap, string_heap_size());
    largest_used = std::max(largest_used, string_heap_used());
    // Only the last text is needed for the final check: 23 letters from N, running to Z and then
    // from A to J.
    if (i == 999999)
      for (uint32_t k = 0; k < n; ++k) expected_command += static_cast<char>('A' + (i + k) % 26);
  }
  EXPECT_EQ(text_of(command), expected_command);
  // The last copy is made at statement 999900, where 9999 is odd and so picks a.
  EXPECT_EQ(text_of(echo), "LOOK");
  EXPECT_EQ(largest_heap, 1048576u);  // never grew
  EXPECT_LE(largest_used, 1048576u);
  // Just the two variables, command and echo, are still alive.
  EXPECT_EQ(string_heap_live_count(), 2u);
  // The lists still have these capacities after a million statements, so slots of dead strings are
  // used again instead of piling up.
  EXPECT_EQ(string_heap_list_capacity(), 65535u);
  EXPECT_EQ(temp_list_capacity(), 65535u);
  EXPECT_EQ(descriptor_blocks_obtained(), 1u);
  RecordProperty("largest_heap_bytes", std::to_string(largest_heap));
  RecordProperty("largest_heap_used", std::to_string(largest_used));
}

}  // namespace
}  // namespace storage_tests
