// The string functions and operators: results, clamping, errors, and who owns
// what afterwards.
#include <climits>
#include <functional>

#include "string_function_fixture.h"

namespace string_function_tests {
namespace {

using Apply = std::function<StringDescriptor*(StringDescriptor*)>;

// One row of the table that drives the three ownership tests below. The call is stored as a
// function of its argument, so one row can be run on a reusable temporary, a variable and a
// read-only literal, with the same text expected from all three.
struct ExtractCase {
  const char* name;
  std::string input;
  Apply apply;
  std::string expected;
  // True when the whole argument is kept, even if it is empty: LEFT$ of "" with count -1 is an
  // identity, while LEFT$ of "hello" with count 0 is not, although both give "".
  bool identity;  // the argument's own descriptor comes back untouched
};

// The table is built on the first call and shared afterwards, so the three tests cannot drift
// apart in what they cover.
const std::vector<ExtractCase>& extract_cases() {
  // MID$ counts from the start as given and then drops positions before 1. Start -1 with count 4
  // covers -1, 0, 1 and 2, so "hello" yields "he"; start 0 with count 2 yields only "h". INT_MIN
  // with INT_MAX ends at -2 and reaches nothing, and would overflow 32-bit arithmetic if start - 1
  // were computed directly. "\xE4" is split from "bc" because b and c would otherwise be read as
  // more hex digits of the escape.
  static const std::vector<ExtractCase> cases = {
      {"LEFT$ 2", "hello", [](auto s) { return rt_left(s, 2); }, "he", false},
      {"LEFT$ whole", "hello", [](auto s) { return rt_left(s, 5); }, "hello", true},
      {"LEFT$ beyond", "hello", [](auto s) { return rt_left(s, 100); }, "hello", true},
      {"LEFT$ 0", "hello", [](auto s) { return rt_left(s, 0); }, "", false},
      {"LEFT$ negative", "hello", [](auto s) { return rt_left(s, -3); }, "", false},
      {"LEFT$ empty, count -1", "", [](auto s) { return rt_left(s, -1); }, "", true},
      {"RIGHT$ 2", "hello", [](auto s) { return rt_right(s, 2); }, "lo", false},
      {"RIGHT$ beyond", "hello", [](auto s) { return rt_right(s, 9); }, "hello", true},
      {"RIGHT$ negative", "hello", [](auto s) { return rt_right(s, -1); }, "", false},
      {"MID$ start 0 count 2", "hello", [](auto s) { return rt_mid(s, 0, 2, true); }, "h", false},
      {"MID$ start -1 count 4", "hello", [](auto s) { return rt_mid(s, -1, 4, true); }, "he", false},
      {"MID$ 2,3", "hello", [](auto s) { return rt_mid(s, 2, 3, true); }, "ell", false},
      {"MID$ count past end", "hello", [](auto s) { return rt_mid(s, 4, 9, true); }, "lo", false},
      {"MID$ count 0", "hello", [](auto s) { return rt_mid(s, 3, 0, true); }, "", false},
      {"MID$ start past end", "hello", [](auto s) { return rt_mid(s, 6, 1, true); }, "", false},
      {"MID$ start 4 no count", "hello", [](auto s) { return rt_mid(s, 4, 0, false); }, "lo", false},
      {"MID$ start 6 no count", "hello", [](auto s) { return rt_mid(s, 6, 0, false); }, "", false},
      {"MID$ start -7 no count", "hello", [](auto s) { return rt_mid(s, -7, 0, false); }, "hello", true},
      {"MID$ whole with count", "hello", [](auto s) { return rt_mid(s, 1, 5, true); }, "hello", true},
      {"MID$ huge count", "hello", [](auto s) { return rt_mid(s, 2, INT_MAX, true); }, "ello", false},
      {"MID$ extreme start", "hello", [](auto s) { return rt_mid(s, INT_MIN, INT_MAX, true); }, "", false},
      {"MID$ of empty", "", [](auto s) { return rt_mid(s, 1, 1, true); }, "", true},
      {"LTRIM$", "  a b ", [](auto s) { return rt_ltrim(s); }, "a b ", false},
      {"LTRIM$ spaces only", "   ", [](auto s) { return rt_ltrim(s); }, "", false},
      {"LTRIM$ leading tab", "\ta", [](auto s) { return rt_ltrim(s); }, "\ta", true},
      {"LTRIM$ empty", "", [](auto s) { return rt_ltrim(s); }, "", true},
      {"RTRIM$", "  a b  ", [](auto s) { return rt_rtrim(s); }, "  a b", false},
      {"RTRIM$ trailing tab", "a \t", [](auto s) { return rt_rtrim(s); }, "a \t", true},
      {"RTRIM$ spaces only", "   ", [](auto s) { return rt_rtrim(s); }, "", false},
      {"UCASE$ non-ASCII", "\xE4" "bc", [](auto s) { return rt_ucase(s); }, "\xE4" "BC", false},
      {"UCASE$ edges", "`az{", [](auto s) { return rt_ucase(s); }, "`AZ{", false},
      {"UCASE$ empty", "", [](auto s) { return rt_ucase(s); }, "", true},
      {"LCASE$ edges", "@AZ[\xC4", [](auto s) { return rt_lcase(s); }, "@az[\xC4", false},
      {"LCASE$ empty", "", [](auto s) { return rt_lcase(s); }, "", true},
  };
  return cases;
}

using ExtractTest = StringFixture;

// A heap temporary belongs to the expression alone, so the functions may edit it and hand the same
// descriptor back. This holds for the rows that change the text as well as for the identity rows.
TEST_F(ExtractTest, ReusableTemporaryIsEditedInPlace) {
  for (const auto& c : extract_cases()) {
    SCOPED_TRACE(c.name);
    StringDescriptor* arg = temp(c.input);
    // Counted after the argument is made, so the argument itself is included and only an extra
    // temporary could raise the number.
    uint32_t listed = temp_count();
    StringDescriptor* result = c.apply(arg);
    EXPECT_EQ(result, arg);
    EXPECT_EQ(bytes_of(result), c.expected);
    EXPECT_EQ(temp_count(), listed) << "no new temporary";
    // Negative, zero and oversized counts are clamped, not reported as errors.
    EXPECT_EQ(shared_flags.pending_error.load(), 0);
  }
}

// A variable outlives the expression, so a changed result has to be built elsewhere. Only when
// nothing is cut or converted may the variable's own descriptor come back.
TEST_F(ExtractTest, VariableIsNeverChanged) {
  for (const auto& c : extract_cases()) {
    SCOPED_TRACE(c.name);
    StringDescriptor* var = variable(c.input);
    const uint8_t* data = var->data;
    StringDescriptor* result = c.apply(var);
    EXPECT_EQ(bytes_of(result), c.expected);
    // The pointer is compared as well as the bytes, because trimming in place moves the view
    // without writing to a single byte.
    EXPECT_EQ(var->data, data);
    EXPECT_EQ(bytes_of(var), c.input);
    if (c.identity) {
      EXPECT_EQ(result, var);
    } else {
      EXPECT_NE(result, var);
      // The copy must be a temporary, or the statement's clean-up would not find it and it would
      // leak.
      EXPECT_TRUE(result->temporary);
    }
  }
}

// A literal is temporary but its bytes may not be written. A changed result therefore needs a
// copy, and the function has to give the literal's descriptor back itself; an identity row passes
// the literal on, still in use.
TEST_F(ExtractTest, ReadOnlyTemporaryIsCopiedAndReleased) {
  for (const auto& c : extract_cases()) {
    SCOPED_TRACE(c.name);
    StringDescriptor* arg = literal(c.input);
    StringDescriptor* result = c.apply(arg);
    EXPECT_EQ(bytes_of(result), c.expected);
    if (c.identity) {
      EXPECT_EQ(result, arg);
    } else {
      EXPECT_NE(result, arg);
      // The copy must not inherit the read-only mark, since the next function in a chain should be
      // able to edit it in place.
      EXPECT_FALSE(result->read_only);
      EXPECT_TRUE(next_descriptor_is(arg)) << "the literal was not released";
    }
  }
}

// Trimming and cutting adjust the data pointer and the length without moving bytes. LTRIM$ skips 2
// spaces and leaves 8 bytes, RIGHT$ 5 skips 3 more to reach offset 5, and LEFT$ 2 changes the
// length only.
TEST_F(ExtractTest, InPlaceEditsMoveOnlyTheView) {
  StringDescriptor* s = temp("  abcdef  ");
  uint8_t* start = s->data;
  EXPECT_EQ(rt_ltrim(s), s);
  EXPECT_EQ(s->data, start + 2);
  EXPECT_EQ(rt_right(s, 5), s);  // "abcdef  " -> "def  "
  EXPECT_EQ(s->data, start + 5);
  EXPECT_EQ(rt_left(s, 2), s);
  EXPECT_EQ(s->data, start + 5);
  EXPECT_EQ(bytes_of(s), "de");
}

// Being temporary is not enough for reuse. A fixed string views storage that belongs to someone
// else, here a local array, so UCASE$ in place would change the owner's data; a low-memory
// temporary is likewise left as it was.
TEST_F(ExtractTest, FixedAndLowMemoryTemporariesAreNotReused) {
  uint8_t storage[4] = {'a', 'b', 'c', 'd'};
  StringDescriptor* fixed = rt_string_new_fixed(storage, 4, true);
  StringDescriptor* result = rt_ucase(fixed);
  EXPECT_NE(result, fixed);
  EXPECT_EQ(bytes_of(result), "ABCD");
  EXPECT_EQ(std::string(storage, storage + 4), "abcd");

  StringDescriptor* low = rt_string_new_low_memory(3, true);
  std::copy_n("xyz", 3, low->data);
  // Saved before the call so that the bytes can be checked without going through the descriptor
  // afterwards.
  uint8_t* low_data = low->data;
  result = rt_left(low, 1);
  EXPECT_NE(result, low);
  EXPECT_EQ(bytes_of(result), "x");
  EXPECT_EQ(std::string(low_data, low_data + 3), "xyz");
}

// UCASE$(LTRIM$(RTRIM$(x$ + y$))) builds exactly one string.
TEST_F(ExtractTest, ChainOnOneTemporary) {
  // Only the concatenation allocates. It gives "  look north  ", which RTRIM$ shortens to "  look
  // north", LTRIM$ to "look north", and UCASE$ then overwrites in place.
  StringDescriptor* x = variable("  look ");
  StringDescriptor* y = variable("north  ");
  StringDescriptor* joined = rt_concat(x, y);
  StringDescriptor* result = rt_ucase(rt_ltrim(rt_rtrim(joined)));
  EXPECT_EQ(result, joined);
  EXPECT_EQ(bytes_of(result), "LOOK NORTH");
  // The joined string is the one addition to the temporary list; the two variables are not on it.
  EXPECT_EQ(temp_count(), base + 1);
}

using ConcatTest = StringFixture;

TEST_F(ConcatTest, BuildsANewTemporaryAndReleasesTemporaryOperands) {
  StringDescriptor* a = temp("ab");
  StringDescriptor* b = temp("cd");
  // Read now because the call releases a, after which its descriptor says nothing about the old
  // bytes.
  uint8_t* a_data = a->data;
  StringDescriptor* result = rt_concat(a, b);
  EXPECT_EQ(bytes_of(result), "abcd");
  EXPECT_NE(result->data, a_data) << "left operand extended in place";
  EXPECT_TRUE(result->temporary);
  // Released descriptors come back last in, first out. Finding b first and a second shows that a
  // was released before b, and that both were released.
  EXPECT_TRUE(next_descriptor_is(b));
  EXPECT_TRUE(next_descriptor_is(a));
}

// Here v is the left operand and then the right one. It can be used again because only temporary
// operands are released, and its text is checked after both calls.
TEST_F(ConcatTest, VariablesAndLiteralsAsOperands) {
  StringDescriptor* v = variable("go ");
  StringDescriptor* result = rt_concat(v, literal("west"));
  EXPECT_EQ(bytes_of(result), "go west");
  EXPECT_EQ(bytes_of(v), "go ");
  result = rt_concat(literal(">"), v);
  EXPECT_EQ(bytes_of(result), ">go ");
  EXPECT_EQ(bytes_of(v), "go ");
}

// With one side empty there is nothing to copy, so the other operand itself is the result. It may
// be a temporary or a variable, so a caller cannot assume that the result of a concatenation is a
// new string.
TEST_F(ConcatTest, EmptyOperandReturnsTheOtherAndReleasesNothing) {
  StringDescriptor* empty = temp("");
  StringDescriptor* right = temp("x");
  uint32_t listed = temp_count();
  EXPECT_EQ(rt_concat(empty, right), right);
  EXPECT_EQ(temp_count(), listed);
  EXPECT_EQ(empty->temporary, 1) << "left temporary stays listed until clean-up";
  StringDescriptor* v = variable("v");
  EXPECT_EQ(rt_concat(v, temp("")), v);
  // The shared empty constant counts as an empty operand too, and v comes back as the very same
  // descriptor.
  EXPECT_EQ(rt_concat(empty_string, v), v);
}

// x$ + x$ over one temporary: releasing it twice would put the descriptor on
// the free stack twice and hand it out to two strings.
TEST_F(ConcatTest, SameTemporaryOnBothSidesIsReleasedOnce) {
  StringDescriptor* t = temp("ab");
  StringDescriptor* result = rt_concat(t, t);
  EXPECT_EQ(bytes_of(result), "abab");
  // Two strings are made because the first proves only that t was released. A second release would
  // show up as the next string getting the same descriptor again.
  StringDescriptor* first = rt_string_new(1, true);
  StringDescriptor* second = rt_string_new(1, true);
  EXPECT_EQ(first, t);
  EXPECT_NE(second, first);
}

// INT_MAX + 1 does not fit in a signed 32-bit length, so the sum must be checked in a wider type
// before anything is allocated or read. The descriptors are built by hand to claim that length
// without owning it.
TEST_F(ConcatTest, LengthBeyondTheLimitRaisesOutOfStringSpace) {
  uint8_t byte = 'x';
  // Zero-initialised, so it is not marked temporary and the call will not try to release a
  // descriptor that lives on the stack. Only one byte stands behind the claimed length, so reading
  // the operand would run out of bounds.
  StringDescriptor huge{};
  huge.data = &byte;
  huge.length = INT_MAX;
  StringDescriptor one{};
  one.data = &byte;
  one.length = 1;
  StringDescriptor* result = rt_concat(&huge, &one);
  EXPECT_EQ(result->length, 0);
  EXPECT_EQ(shared_flags.pending_error.load(), 14);
}

// A function that allocates its result may compact the heap and move its
// own operands; it must read their bytes only after the allocation. The
// operands are longer than the distance they move, so the string sliding in
// behind overwrites their old place.
class CompactionTest : public StringFixture {
 protected:
  // A string of `n` bytes that shows where each byte came from.
  static std::string pattern(char tag, int n) {
    std::string out;
    // The bytes repeat with period 7, and the gaps freed in these tests are 64 bytes, which is 1
    // more than a multiple of 7. Text read 64 bytes from its proper place therefore differs from
    // what is expected. Tag 'a' gives "abcdefgabc" and so on, whose upper case is the pattern for
    // 'A'.
    for (int i = 0; i < n; i++) out += static_cast<char>(tag + i % 7);
    return out;
  }

  // Makes the next allocation of `required` bytes compact the heap: a dying
  // string fills it to near its end, with a small live one after it so its
  // space is not handed back at once.
  void fill_heap_for_compaction(uint32_t required) {
    uint64_t room = string_heap_size() - string_heap_used();
    // Leaves 65 + required / 2 bytes free at the end: 515 for a request of 900, too few to serve
    // it without compacting. The arithmetic is unsigned, so the heap must have more than that much
    // room when this is called, or the length wraps to a huge value.
    uint64_t filler_length = room - 32 - 33 - required / 2;
    StringDescriptor* filler = rt_string_new(static_cast<uint32_t>(filler_length), true);
    temp("k");
    rt_string_free(filler);
  }
};

// The gap at the front is freed once the operands lie behind it, so compaction has to slide all
// three of them down. Descriptors stay where they are while their data pointers change, which is
// why a and v can be used across the calls.
TEST_F(CompactionTest, OperandsAreReadAfterTheResultIsAllocated) {
  StringDescriptor* gap = rt_string_new(64, true);
  StringDescriptor* a = temp(pattern('a', 300));
  StringDescriptor* v = variable(pattern('A', 300));
  StringDescriptor* b = temp(pattern('0', 300));
  rt_string_free(gap);
  uint8_t* v_before = v->data;
  // The inner concatenation asks for 600 bytes and finds at most 515, so it already compacts while
  // v and b are its operands. The outer call then asks for 900.
  fill_heap_for_compaction(900);

  StringDescriptor* joined = rt_concat(a, rt_concat(v, b));
  // Without this check the test would pass even if no string had moved, and would prove nothing
  // about the order of reading and allocating.
  ASSERT_NE(v->data, v_before) << "the fixture did not make the heap compact";
  EXPECT_EQ(bytes_of(joined), pattern('a', 300) + pattern('A', 300) + pattern('0', 300));

  // The copy made for a variable argument, the same way.
  StringDescriptor* gap2 = rt_string_new(64, true);
  // Much longer than the gap, so the old and new places of w overlap and the string after it
  // slides over the tail of the old place. A data pointer taken before the allocation would then
  // read digits where letters belong.
  StringDescriptor* w = variable(pattern('a', 3000));
  StringDescriptor* after = variable(pattern('0', 3000));
  rt_string_free(gap2);
  uint8_t* w_before = w->data;
  // Leaves 1565 bytes, too few for the 3000 that the copy of w needs.
  fill_heap_for_compaction(3000);
  StringDescriptor* upper = rt_ucase(w);
  ASSERT_NE(w->data, w_before) << "the fixture did not make the heap compact";
  EXPECT_EQ(bytes_of(upper), pattern('A', 3000));
  EXPECT_EQ(bytes_of(after), pattern('0', 3000));
}

using FilledTest = StringFixture;

// These functions have no string argument, so there is nothing to reuse or release and the result
// has to be a fresh temporary.
TEST_F(FilledTest, ChrSpaceAndString) {
  struct Case {
    const char* name;
    std::function<StringDescriptor*()> make;
    std::string expected;
    int error;
  };
  // CHR$ rejects codes outside 0 to 255 with error 5, while STRING$ keeps the low byte of the
  // code: 321 - 256 = 65 gives "A", and -1 gives 255. Negative counts give an empty string without
  // an error. CHR$(0) is expected as a one-byte string, which a plain "\0" literal would turn into
  // an empty one.
  const Case cases[] = {
      {"CHR$(0)", [] { return rt_chr(0); }, std::string(1, '\0'), 0},
      {"CHR$(65)", [] { return rt_chr(65); }, "A", 0},
      {"CHR$(255)", [] { return rt_chr(255); }, "\xFF", 0},
      {"CHR$(256)", [] { return rt_chr(256); }, "", 5},
      {"CHR$(-1)", [] { return rt_chr(-1); }, "", 5},
      {"SPACE$(3)", [] { return rt_space(3); }, "   ", 0},
      {"SPACE$(0)", [] { return rt_space(0); }, "", 0},
      {"SPACE$(-5)", [] { return rt_space(-5); }, "", 0},
      {"STRING$(3, 321)", [] { return rt_string_fill(3, 321); }, "AAA", 0},
      {"STRING$(2, -1)", [] { return rt_string_fill(2, -1); }, "\xFF\xFF", 0},
      {"STRING$(-2, 65)", [] { return rt_string_fill(-2, 65); }, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An error left by the row before would make this call return at once.
    clear_errors();
    StringDescriptor* result = c.make();
    EXPECT_EQ(bytes_of(result), c.expected);
    // Empty results and the results of failed calls are held to the same rule, so callers can
    // treat whatever comes back as a writable temporary.
    EXPECT_TRUE(result->temporary);
    EXPECT_FALSE(result->read_only);
    EXPECT_EQ(shared_flags.pending_error.load(), c.error);
    // Raising an error must also set the event flag, and a successful call must leave it clear.
    EXPECT_EQ(shared_flags.event_flag.load() != 0, c.error != 0);
  }
}

using SearchTest = StringFixture;

// Positions are counted from 1 in the whole string, not from the start position: searching
// "abcabc" for "bc" from 3 gives 5. A start that was not given is distinct from a start of 0, as
// the empty search string shows: the first gives 1, the second 0.
TEST_F(SearchTest, Instr) {
  struct Case {
    int32_t start;
    bool start_given;
    std::string s, sub;
    int32_t expected;
  };
  // The row with an embedded zero byte is built with explicit lengths; the search must go by
  // length and find "b\xFF" at 3 behind the zero. INT_MAX as a start must be rejected before the
  // length of the search string is added to it.
  const Case cases[] = {
      {0, false, "", "", 0},         // nothing to search in
      {1, true, "", "a", 0},
      {0, false, "abc", "", 1},      // empty search string: the start position
      {3, true, "abc", "", 3},
      {4, true, "abc", "", 0},
      {0, true, "abc", "", 0},
      {0, true, "abc", "b", 2},      // start 0 counts as 1
      {-5, true, "abc", "b", 2},
      {0, false, "abcabc", "bc", 2},
      {3, true, "abcabc", "bc", 5},
      {6, true, "abcabc", "bc", 0},  // would run past the end
      {0, false, "abc", "abcd", 0},
      {0, false, "LOOK", "look", 0}, // case-sensitive
      {0, false, "aab", "ab", 2},    // first-byte hit that fails, then a match
      {0, false, "xxab", "abc", 0},
      {0, false, std::string("a\0b\xFF", 4), std::string("b\xFF", 2), 3},
      {INT_MAX, true, "abc", "c", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("INSTR(" + std::to_string(c.start) + ", \"" + c.s + "\", \"" + c.sub + "\")");
    EXPECT_EQ(rt_instr(c.start, literal(c.s), literal(c.sub), c.start_given), c.expected);
  }
  // One check after the loop is enough, since an error raised by a row would still be pending
  // here.
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
}

// ASC reports a byte as 0 to 255, and error 5 when there is no byte at the position. INT_MIN is
// included because subtracting 1 from it before the range check would overflow.
TEST_F(SearchTest, AscAndLen) {
  struct Case {
    std::string s;
    int32_t position;  // 0 here means ASC(s) without a position
    bool positioned;
    int32_t expected;
    int error;
  };
  const Case cases[] = {
      {"A", 0, false, 65, 0},
      {"\xFF", 0, false, 255, 0},
      {"", 0, false, 0, 5},
      {"abc", 3, true, 99, 0},
      {"abc", 1, true, 97, 0},
      {"abc", 4, true, 0, 5},
      {"abc", 0, true, 0, 5},
      {"abc", -1, true, 0, 5},
      {"abc", INT_MIN, true, 0, 5},
      {"", 1, true, 0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("ASC(\"" + c.s + "\", " + std::to_string(c.position) + ")");
    clear_errors();
    StringDescriptor* s = literal(c.s);
    EXPECT_EQ(c.positioned ? rt_asc_at(s, c.position) : rt_asc(s), c.expected);
    // A result of 0 is also the code of a zero byte, so only the error tells a failed call from a
    // real answer.
    EXPECT_EQ(shared_flags.pending_error.load(), c.error);
  }
  // The last row leaves error 5 pending, and with it rt_len would return 0 instead of the length.
  clear_errors();
  EXPECT_EQ(rt_len(literal("four")), 4);
  EXPECT_EQ(rt_len(empty_string), 0);
}

// The six operators are checked against one sign per row, so they also have to agree with each
// other. For "abc" and "abcd" the sign is -1: not equal, less and less-or-equal are true, the
// other three false.
TEST_F(SearchTest, Comparisons) {
  struct Case {
    std::string a, b;
    int order;  // sign of a compared with b
  };
  const Case cases[] = {
      {"abc", "abc", 0},
      {"", "", 0},
      {"abc", "abcd", -1},
      {"", "x", -1},
      {"a", "B", 1},         // byte 97 after byte 66
      {"abc", "abd", -1},
      {"\x80", "\x7F", 1},   // bytes compare unsigned
      {"b", "abc", 1},       // the first differing byte decides, not the length
      {std::string("a\0", 2), "a", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.a + "\" vs \"" + c.b + "\"");
    StringDescriptor* a = temp(c.a);
    StringDescriptor* b = variable(c.b);
    // Truth is -1, all bits set, so that the bitwise NOT of a true result is 0.
    auto truth = [](bool v) { return v ? -1 : 0; };
    EXPECT_EQ(rt_string_equal(a, b), truth(c.order == 0));
    EXPECT_EQ(rt_string_not_equal(a, b), truth(c.order != 0));
    EXPECT_EQ(rt_string_less(a, b), truth(c.order < 0));
    EXPECT_EQ(rt_string_greater(a, b), truth(c.order > 0));
    EXPECT_EQ(rt_string_less_equal(a, b), truth(c.order <= 0));
    EXPECT_EQ(rt_string_greater_equal(a, b), truth(c.order >= 0));
    // Operands are kept for the clean-up.
    EXPECT_EQ(bytes_of(a), c.a);
    // One operand is a temporary to show that comparing does not release it, unlike concatenating.
    EXPECT_EQ(a->temporary, 1);
  }
}

using StatementTest = StringFixture;

// The target keeps its length whatever the start, the count and the source are. Source bytes are
// matched to positions from the start onward, and those that fall before position 1 are used up
// without being written.
TEST_F(StatementTest, MidAssign) {
  struct Case {
    int32_t start, n;
    bool n_given;
    std::string src, expected;
  };
  // When n_given is false the 0 in the second column is ignored; with n_given true it means that
  // nothing is replaced. Start -1 with count 4 matches w, x, y and z to positions -1, 0, 1 and 2,
  // so y and z are written and the result is "yzCDE".
  const Case cases[] = {
      {2, 0, false, "xy", "AxyDE"},
      {2, 1, true, "xy", "AxCDE"},
      {4, 0, false, "wxyz", "ABCwx"},   // cut at the target's end
      {5, 9, true, "wxyz", "ABCDw"},
      {6, 0, false, "x", "ABCDE"},      // start past the end
      {0, 0, false, "wxyz", "xyzDE"},   // start 0 skips the first source byte
      {-1, 2, true, "wxyz", "ABCDE"},   // count used up by the skip
      {-1, 3, true, "wxyz", "yBCDE"},   // positions -1 and 0 take w and x
      {-1, 4, true, "wxyz", "yzCDE"},
      {-2, 0, false, "wxy", "ABCDE"},   // source used up by the skip
      {1, 0, true, "xy", "ABCDE"},
      {1, -3, true, "xy", "ABCDE"},
      {1, 0, false, "", "ABCDE"},
      {1, 9, true, "vwxyz12", "vwxyz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("MID$(t, " + std::to_string(c.start) + ", " + std::to_string(c.n) + ") = " + c.src);
    StringDescriptor* target = variable("ABCDE");
    StringDescriptor* src = temp(c.src);
    rt_mid_assign(target, c.start, c.n, src, c.n_given);
    EXPECT_EQ(bytes_of(target), c.expected);
    EXPECT_EQ(bytes_of(src), c.src) << "source kept";
  }
}

// Source and target are the same bytes, shifted right in the first case and left in the second. A
// simple forward copy would turn the first into "AAAAA", and a backward one the second into
// "EEEEE", so the copy has to handle overlap in both directions.
TEST_F(StatementTest, MidAssignFromItself) {
  StringDescriptor* t = variable("ABCDE");
  rt_mid_assign(t, 2, 0, t, false);  // MID$(t$, 2) = t$
  EXPECT_EQ(bytes_of(t), "AABCD");
  StringDescriptor* u = variable("ABCDE");
  rt_mid_assign(u, 0, 0, u, false);  // skips one source byte: shifts left
  EXPECT_EQ(bytes_of(u), "BCDEE");
}

// A source that is too long is cut at its right end by both statements, so RSET of "ABCDEFG" also
// keeps "ABCDE". An empty source fills the target with spaces.
TEST_F(StatementTest, LsetAndRset) {
  struct Case {
    std::string src, left, right;
  };
  const Case cases[] = {
      {"AB", "AB   ", "   AB"},
      {"ABCDEFG", "ABCDE", "ABCDE"},
      {"ABCDE", "ABCDE", "ABCDE"},
      {"", "     ", "     "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    // Filled with x so that a padding byte that was not written shows up.
    StringDescriptor* l = variable("xxxxx");
    StringDescriptor* r = variable("xxxxx");
    StringDescriptor* src = temp(c.src);
    rt_lset(l, src);
    // Uses src a second time, which works only because LSET does not release it.
    rt_rset(r, src);
    EXPECT_EQ(bytes_of(l), c.left);
    EXPECT_EQ(bytes_of(r), c.right);
    EXPECT_EQ(bytes_of(src), c.src);
  }
}

// Fixed-length views over one record buffer, as TYPE fields give: the
// source can lie inside the target's own bytes.
TEST_F(StatementTest, OverlappingFixedLengthFields) {
  // Five bytes of text and a terminator. The views cover only the five, so the record can still be
  // compared as a C string.
  char record[6] = "ABCDE";
  StringDescriptor* whole = rt_string_new_fixed(record, 5, true);
  // The source is bytes 0 and 1 of the target, which is also where the padding goes. AB must be
  // moved to bytes 3 and 4 before the first three are blanked, or only spaces would be left.
  rt_rset(whole, rt_string_new_fixed(record, 2, true));
  EXPECT_STREQ(record, "   AB");

  std::copy_n("ABCDE", 5, record);
  // The mirror case: DE moves from bytes 3 and 4 to 0 and 1, and only then may bytes 2 to 4 be
  // blanked.
  rt_lset(whole, rt_string_new_fixed(record + 3, 2, true));
  EXPECT_STREQ(record, "DE   ");
}

// Program text and the shared constants must never be written through.
TEST_F(StatementTest, ProtectedTargetsAreLeftAlone) {
  // Held in a writable string so that a stray write would show as changed text.
  std::string text = "ABC";
  StringDescriptor* lit = rt_string_literal(text.data(), 3);
  StringDescriptor* src = literal("xyz");
  rt_mid_assign(lit, 1, 0, src, false);
  rt_lset(lit, src);
  rt_rset(lit, src);
  EXPECT_EQ(text, "ABC");
  // The constants are shared by the whole program, so one write here would change every later use
  // of them.
  rt_mid_assign(single_space, 1, 0, src, false);
  rt_lset(single_space, src);
  rt_rset(single_space, src);
  EXPECT_EQ(bytes_of(single_space), " ");
  rt_mid_assign(empty_string, 1, 0, src, false);
  rt_lset(empty_string, src);
  EXPECT_EQ(empty_string->length, 0);
}

using PendingErrorTest = StringFixture;

// While an error waits for its dialog nothing runs: no result, no release,
// no change.
TEST_F(PendingErrorTest, EverythingReturnsAtOnce) {
  StringDescriptor* t = temp("  ab  ");
  StringDescriptor* v = variable("hello");
  StringDescriptor* src = temp("xyz");
  uint32_t listed = temp_count();
  // Set by hand after the strings are made, since making them is not what is tested. The value
  // differs from the 5 that a failing CHR$ raises, so a replaced error would be noticed.
  shared_flags.pending_error = 9;

  const std::function<StringDescriptor*()> string_calls[] = {
      [&] { return rt_concat(t, src); },     [&] { return rt_ucase(t); },
      [&] { return rt_lcase(t); },           [&] { return rt_ltrim(t); },
      [&] { return rt_rtrim(t); },           [&] { return rt_left(t, 1); },
      [&] { return rt_right(t, 1); },        [&] { return rt_mid(t, 2, 1, true); },
      [&] { return rt_chr(65); },            [&] { return rt_space(3); },
      [&] { return rt_string_fill(3, 65); }, [&] { return rt_mki(1); },
  };
  // The shared constant itself is returned, not a new empty string, so nothing is added to the
  // temporary list.
  for (const auto& call : string_calls) EXPECT_EQ(call(), empty_string);

  // The comparisons are picked to be true in normal running, such as v = v, where the answer would
  // be -1. A 0 therefore shows that the operands were not compared.
  const std::function<int32_t()> number_calls[] = {
      [&] { return rt_instr(1, v, v, false); },  [&] { return rt_asc(v); },
      [&] { return rt_asc_at(v, 1); },           [&] { return rt_len(v); },
      [&] { return rt_string_equal(v, v); },     [&] { return rt_string_not_equal(t, v); },
      [&] { return rt_string_less(t, v); },      [&] { return rt_string_greater(v, t); },
      [&] { return rt_string_less_equal(v, v); }, [&] { return rt_string_greater_equal(v, v); },
      [&] { return int32_t{rt_cvi(v)}; },
  };
  for (const auto& call : number_calls) EXPECT_EQ(call(), 0);

  rt_mid_assign(v, 1, 0, src, false);
  rt_lset(v, src);
  rt_rset(v, src);
  // Would raise error 5 if it ran; the pending 9 must survive it.
  rt_chr(300);

  EXPECT_EQ(bytes_of(t), "  ab  ");
  EXPECT_EQ(bytes_of(src), "xyz");
  EXPECT_EQ(bytes_of(v), "hello");
  // Neither grew nor shrank: no result was listed and no temporary operand was released.
  EXPECT_EQ(temp_count(), listed);
  EXPECT_EQ(shared_flags.pending_error.load(), 9) << "the first error stays";
}

}  // namespace
}  // namespace string_function_tests
