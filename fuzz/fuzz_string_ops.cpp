// Random statements built from the string functions, chosen by the input
// and checked against a std::string model: every result and variable holds
// the model's bytes, each statement's clean-up leaves no temporary, and
// freeing the variables at the end leaves no heap string behind.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_storage.h"
#include "tests/support/string_model.h"

namespace {

// Past this a concatenation is skipped, so doubling a variable over and over
// cannot run the heap out (which ends the process by design).
constexpr size_t longest_model = 4096;
// Few enough that a statement's target is often an operand of its own expression too, so
// operations such as LSET of a variable into itself come up.
constexpr int variable_count = 4;
// Bounds the work of one input; bytes left over after this many statements are ignored.
constexpr int max_statements = 64;

// A runtime string paired with the bytes it should hold. `s` is not owned here: it can be a
// variable's own descriptor, a literal or a temporary, while `model` is a separate copy.
struct Value {
  StringDescriptor* s;
  std::string model;
};


class Run {
 public:
  explicit Run(fuzz::Input& in) : in_(in) {
    for (int i = 0; i < variable_count; i++) vars_.push_back({rt_string_new(0, false), ""});
  }
  // The heap count compared at the end of LLVMFuzzerTestOneInput relies on these frees.
  ~Run() {
    for (Value& v : vars_) rt_string_free(v.s);
  }

  // Applies one operation to the runtime string and to the model alike. target.s and e.s can be
  // the same descriptor, which is why the expression is compared with its model before the
  // operation changes anything.
  void statement() {
    const uint32_t base = temp_count();
    Value& target = vars_[static_cast<size_t>(in_.pick(variable_count))];
    const Value e = expression(3);
    FUZZ_CHECK(fuzz::bytes_of(e.s) == e.model, "expression differs from the model");
    switch (in_.pick(8)) {
      case 0:
      case 1:
        rt_string_assign(target.s, e.s);
        target.model = e.model;
        break;
      case 2: {
        // Declarators are evaluated left to right, so start always takes the earlier byte. Drawn
        // as call arguments, their order would be unspecified and a saved input could replay
        // differently from one compiler to another.
        const int32_t start = count(), n = count();
        const bool n_given = in_.pick(2) == 0;
        rt_mid_assign(target.s, start, n, e.s, n_given);
        string_model::mid_assign(target.model, start, n, e.model, n_given);
        break;
      }
      case 3: {
        // LSET keeps the target's length. With a target of 4 bytes, "xy" is padded to "xy    " and
        // cut to "xy  ", while "vwxyz" is cut to "vwxy".
        const std::string padded = e.model + std::string(target.model.size(), ' ');
        rt_lset(target.s, e.s);
        target.model = padded.substr(0, target.model.size());
        break;
      }
      case 4: {
        const size_t width = target.model.size();
        // Padding goes in front and the last `width` bytes are kept: with width 4, "xy" becomes "
        // xy" and then "  xy".
        const std::string padded = std::string(width, ' ') + e.model;
        rt_rset(target.s, e.s);
        // RSET keeps the source's first bytes when it is the longer one.
        target.model = e.model.size() >= width ? e.model.substr(0, width) : padded.substr(padded.size() - width);
        break;
      }
      case 5: {
        const int32_t start = count();
        const bool start_given = in_.pick(2) == 0;
        FUZZ_CHECK(rt_instr(start, target.s, e.s, start_given) ==
                       string_model::instr(start_given ? start : 1, target.model, e.model),
                   "INSTR differs from the model");
        break;
      }
      case 6:
        FUZZ_CHECK(rt_len(e.s) == static_cast<int32_t>(e.model.size()), "LEN differs");
        // An empty string has no first byte to compare, so ASC is asked only of the others.
        if (!e.model.empty()) FUZZ_CHECK(rt_asc(e.s) == uint8_t(e.model[0]), "ASC differs");
        break;
      default: {
        const int order = string_model::order(target.model, e.model);
        FUZZ_CHECK(rt_string_less(target.s, e.s) == (order < 0 ? -1 : 0), "< differs");
        FUZZ_CHECK(rt_string_equal(target.s, e.s) == (order == 0 ? -1 : 0), "= differs");
        FUZZ_CHECK(rt_string_greater_equal(target.s, e.s) == (order >= 0 ? -1 : 0), ">= differs");
        break;
      }
    }
    // Has to follow the last use of e.s, which may be one of the temporaries released here.
    rt_temp_cleanup(base, 0);
    FUZZ_CHECK(temp_count() == base, "%u temporaries left", temp_count() - base);
    FUZZ_CHECK(shared_flags.pending_error.load() == 0, "error %d", shared_flags.pending_error.load());
    // Compares all the variables, not just the target, so a write that strays into an operand or a
    // neighbour shows up too.
    for (const Value& v : vars_) FUZZ_CHECK(fuzz::bytes_of(v.s) == v.model, "a variable differs");
  }

 private:
  // Gives -3 to 12, so negative, zero and past-the-end arguments all occur; once the input has run
  // out it gives -3.
  int32_t count() { return static_cast<int32_t>(in_.pick(16)) - 3; }

  Value leaf() {
    switch (in_.pick(6)) {
      case 0:
      case 1: {
        const Value& v = vars_[static_cast<size_t>(in_.pick(variable_count))];
        return {v.s, v.model};
      }
      case 2: {
        // The descriptor is built from a raw pointer to these bytes, so they are kept in literals_
        // for the whole run.
        const std::string& kept = literals_.emplace_back(in_.text(16));
        return {rt_string_literal(kept.data(), static_cast<int32_t>(kept.size())), kept};
      }
      case 3: {
        const int32_t code = in_.u8();
        return {rt_chr(code), std::string(1, static_cast<char>(code))};
      }
      case 4: {
        const int32_t n = count();
        return {rt_space(n), std::string(static_cast<size_t>(std::max(n, 0)), ' ')};
      }
      default: {
        const std::string t = in_.text(16);
        StringDescriptor* s = rt_string_new(static_cast<uint32_t>(t.size()), true);
        if (!t.empty()) std::copy(t.begin(), t.end(), s->data);
        return {s, t};
      }
    }
  }

  // At most three levels deep, hence at most eight leaves. An exhausted input goes straight to a
  // leaf.
  Value expression(int depth) {
    if (depth == 0 || in_.empty() || in_.pick(4) == 0) return leaf();
    const Value a = expression(depth - 1);
    switch (in_.pick(9)) {
      case 0: {
        const Value b = expression(depth - 1);
        // Dropping b here leaks nothing: any temporaries made for it go in the statement's
        // clean-up.
        if (a.model.size() + b.model.size() > longest_model) return a;
        return {rt_concat(a.s, b.s), a.model + b.model};
      }
      case 1: return {rt_ucase(a.s), string_model::change_case(a.model, true)};
      case 2: return {rt_lcase(a.s), string_model::change_case(a.model, false)};
      case 3: return {rt_ltrim(a.s), string_model::ltrim(a.model)};
      case 4: return {rt_rtrim(a.s), string_model::rtrim(a.model)};
      case 5: {
        const int32_t n = count();
        // For a five-byte string, -3 keeps 0 bytes and 12 keeps all 5.
        const auto keep = static_cast<size_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(a.model.size())));
        return {rt_left(a.s, n), a.model.substr(0, keep)};
      }
      case 6: {
        const int32_t n = count();
        const auto keep = static_cast<size_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(a.model.size())));
        return {rt_right(a.s, n), a.model.substr(a.model.size() - keep)};
      }
      case 7: {
        const int32_t n = count(), code = in_.u8();
        return {rt_string_fill(n, code), std::string(static_cast<size_t>(std::max(n, 0)), static_cast<char>(code))};
      }
      default: {
        const int32_t start = count(), n = count();
        const bool n_given = in_.pick(2) == 0;
        return {rt_mid(a.s, start, n, n_given), string_model::mid(a.model, start, n, n_given)};
      }
    }
  }

  fuzz::Input& in_;
  std::vector<Value> vars_;
  std::deque<std::string> literals_;  // deque: elements never move
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::abort_on_process_exit();
  string_storage_startup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::clear_errors();
  const uint32_t live = string_heap_live_count();
  const uint32_t temps = temp_count();
  {
    // The inner block ends the Run, and so frees its variables, before the counts below are
    // compared.
    Run run(in);
    for (int i = 0; i < max_statements && !in.empty(); ++i) run.statement();
  }
  FUZZ_CHECK(temp_count() == temps, "temporaries left after the input");
  FUZZ_CHECK(string_heap_live_count() == live, "%u heap strings before, %u after", live,
             string_heap_live_count());
  return 0;
}
