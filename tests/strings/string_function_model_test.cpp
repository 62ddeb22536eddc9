// Random statements built from the string functions, checked against a
// std::string model: every result and variable holds the model's bytes, and
// each statement's clean-up leaves no temporary behind.
#include <algorithm>
#include <random>

#include "string_function_fixture.h"
#include "support/string_model.h"

namespace string_function_tests {
namespace {

// A value under evaluation: the runtime's descriptor and the model's bytes.
struct Value {
  // Not owned: either a variable's own descriptor or a temporary that the statement's clean-up
  // releases.
  StringDescriptor* s;
  std::string model;
};


class ModelRun : public StringFixture {
 protected:
  static constexpr int variable_count = 4;

  // The base fixture runs first so that base is recorded before the variables exist. It also frees
  // their descriptors in TearDown, so vars must not.
  void SetUp() override {
    StringFixture::SetUp();
    for (int i = 0; i < variable_count; i++) vars.push_back({variable(""), ""});
  }

  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }
  // Leaf texts have at most 8 bytes, so this range gives negative, zero, fitting and overlong
  // counts.
  int32_t count_arg() { return std::uniform_int_distribution<int32_t>(-3, 12)(random); }

  // Short texts over a small alphabet so trims, searches and case changes
  // have something to act on.
  std::string text() {
    // The zero byte catches code that stops at a terminator instead of using the length. The space
    // is listed twice to make trims more frequent.
    static const char alphabet[] = {' ', ' ', 'a', 'b', 'Z', 'y', '\t', '\xE4', '\0', 'B'};
    std::string out(static_cast<size_t>(pick(9)), ' ');
    for (char& c : out) c = alphabet[pick(sizeof alphabet)];
    return out;
  }

  Value leaf() {
    switch (pick(6)) {
      case 0:
      case 1: {
        // Hands out the variable itself, not a copy, so a function that changed its argument in
        // place would be caught by the variable check ending each statement.
        Value& v = vars[static_cast<size_t>(pick(variable_count))];
        return {v.s, v.model};
      }
      case 2: {
        std::string t = text();
        return {literal(t), t};
      }
      case 3: {
        int32_t code = pick(256);
        return {rt_chr(code), std::string(1, static_cast<char>(code))};
      }
      case 4: {
        int32_t n = count_arg();
        return {rt_space(n), std::string(static_cast<size_t>(std::max(n, 0)), ' ')};
      }
      default: {
        std::string t = text();
        return {temp(t), t};
      }
    }
  }

  Value expression(int depth) {
    if (depth == 0 || pick(4) == 0) return leaf();
    Value a = expression(depth - 1);
    switch (pick(8)) {
      case 0: {
        // a stays unconsumed while b is built, so temporaries from nested calls pile up and must
        // not disturb each other.
        Value b = expression(depth - 1);
        return {rt_concat(a.s, b.s), a.model + b.model};
      }
      case 1: return {rt_ucase(a.s), string_model::change_case(a.model, true)};
      case 2: return {rt_lcase(a.s), string_model::change_case(a.model, false)};
      case 3: return {rt_ltrim(a.s), string_model::ltrim(a.model)};
      case 4: return {rt_rtrim(a.s), string_model::rtrim(a.model)};
      case 5: {
        int32_t n = count_arg();
        // For a 5-byte string, -3 keeps 0 bytes and 12 keeps 5.
        size_t keep = static_cast<size_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(a.model.size())));
        return {rt_left(a.s, n), a.model.substr(0, keep)};
      }
      case 6: {
        int32_t n = count_arg();
        size_t keep = static_cast<size_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(a.model.size())));
        return {rt_right(a.s, n), a.model.substr(a.model.size() - keep)};
      }
      default: {
        // Two declarators, not two call arguments, so the draws happen in a fixed order and a seed
        // replays identically.
        int32_t start = count_arg(), n = count_arg();
        bool n_given = pick(2) == 0;
        return {rt_mid(a.s, start, n, n_given), string_model::mid(a.model, start, n, n_given)};
      }
    }
  }

  void statement() {
    // The same variable may also appear in the expression, which covers assigning a variable to
    // itself.
    Value& target = vars[static_cast<size_t>(pick(variable_count))];
    Value e = expression(3);
    ASSERT_EQ(bytes_of(e.s), e.model);
    switch (pick(6)) {
      case 0:
      case 1:
        rt_string_assign(target.s, e.s);
        target.model = e.model;
        break;
      case 2: {
        int32_t start = count_arg(), n = count_arg();
        bool n_given = pick(2) == 0;
        rt_mid_assign(target.s, start, n, e.s, n_given);
        string_model::mid_assign(target.model, start, n, e.model, n_given);
        break;
      }
      case 3: {
        // Padding by the target's length and then cutting to it models both cases: "ab" into 5
        // bytes gives "ab" and three spaces, while "abcdefg" gives "abcde".
        std::string padded = e.model + std::string(target.model.size(), ' ');
        rt_lset(target.s, e.s);
        target.model = padded.substr(0, target.model.size());
        break;
      }
      case 4: {
        int32_t start = count_arg();
        bool start_given = pick(2) == 0;
        ASSERT_EQ(rt_instr(start, target.s, e.s, start_given),
                  string_model::instr(start_given ? start : 1, target.model, e.model));
        break;
      }
      default: {
        int order = string_model::order(target.model, e.model);
        // Comparisons answer -1 for true. Both calls use e.s, so the first must leave it readable.
        ASSERT_EQ(rt_string_less(target.s, e.s), order < 0 ? -1 : 0);
        ASSERT_EQ(rt_string_equal(target.s, e.s), order == 0 ? -1 : 0);
        break;
      }
    }
    rt_temp_cleanup(base, 0);
    ASSERT_EQ(temp_count(), base);
    // Checks every variable, not just the target, to expose writes that reach another string's
    // bytes.
    for (const Value& v : vars) ASSERT_EQ(bytes_of(v.s), v.model);
  }

  std::mt19937 random;
  std::vector<Value> vars;
};

TEST_F(ModelRun, RandomStatementsMatchTheModel) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    // Only the generator restarts; the variables keep their contents from the previous seed, so
    // running a later seed alone does not reproduce the same statements.
    random.seed(seed);
    for (int i = 0; i < 2000; i++) {
      statement();
      // A failed ASSERT only returns from statement(), so the loop has to stop itself.
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
}

}  // namespace
}  // namespace string_function_tests
