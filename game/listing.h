#pragma once
// The shape of the game module's code: one BASIC statement per source line,
// each keeping its line number, so the module reads like the listing it was
// translated from and the runtime can name the line of an error.
//
// Every statement does its work through rt_ calls, releases the temporary
// strings it made (when it made any) and then, only if another thread or an
// error asked for it, hands its line number to the event hook. The macros
// below are exactly those steps; they expect the procedure to have its
// temporaries base in a local named `temp_base`.
//
// Names: BASIC's $ suffix is spelled _s (exits$ is exits_s, typed$ is
// typed_s); numeric variables keep their names and are pointers to their
// cells in the StaticArea, so they read as *room.
#include <cstdint>

#include "runtime/core/errors.h"
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/lifecycle/line_event.h"
#include "runtime/lifecycle/program_end.h"
#include "runtime/lifecycle/return_stack.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/arrays.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_storage.h"

// --- the statement protocol -------------------------------------------------

// After every statement: serve events only when someone asked.
#define EVENT_CHECK(line)                                                     \
  do {                                                                        \
    if (shared_flags.event_flag.load(std::memory_order_relaxed))              \
      rt_line_event((line), 0, nullptr);                                      \
  } while (0)

// The end of a statement. The game's test harness builds the module with a
// probe here, which soak runs use to check the temporaries after every
// statement; the game itself has none.
#ifdef GREYFALLOW_STATEMENT_PROBE
void statement_probe(uint32_t line, uint32_t temp_base);
#define STATEMENT_END(line)                   \
  do {                                        \
    statement_probe((line), temp_base);       \
    EVENT_CHECK(line);                        \
  } while (0)
#else
#define STATEMENT_END(line) EVENT_CHECK(line)
#endif

// A statement that builds no strings.
#define STMT(line, ...)  \
  do {                   \
    __VA_ARGS__;         \
    STATEMENT_END(line); \
  } while (0)

// A statement that builds temporary strings: they go before the event check.
#define SSTMT(line, ...)                \
  do {                                  \
    __VA_ARGS__;                        \
    rt_temp_cleanup(temp_base, 0);      \
    STATEMENT_END(line);                \
  } while (0)

// A string literal: a temporary over the program text, nothing copied.
#define LIT(text) rt_string_literal(text, static_cast<int32_t>(sizeof(text) - 1))

// A string condition's value, with its temporaries gone before the branch.
#define COND_S(...) rt_temp_cleanup(temp_base, (__VA_ARGS__))
#define STR_EQ(s, text) rt_string_equal((s), LIT(text))

// --- statements ---------------------------------------------------------------

#define CLS(line) STMT(line, rt_cls(0, 0, 0))
#define COLOR(line, fore, back) STMT(line, rt_color((fore), (back), 0, 3))
#define LET(line, target, value) STMT(line, *(target) = (value))
#define LET_S(line, target, value) SSTMT(line, rt_string_assign((target), (value)))
#define END_(line) STMT(line, rt_end())

// PRINT "text" (ends the line), PRINT "text"; (keeps the cursor on the row),
// PRINT expr, and PRINT with nothing.
#define PRINT(line, text) SSTMT(line, basic_print(LIT(text), true))
#define PRINT_SEMI(line, text) SSTMT(line, basic_print(LIT(text), false))
#define PRINT_VALUE(line, value) SSTMT(line, basic_print((value), true))
#define PRINT_VALUE_SEMI(line, value) SSTMT(line, basic_print((value), false))
#define PRINT_EMPTY(line) STMT(line, basic_print_end())

// IF condition THEN: a condition that raised an error takes the THEN branch,
// so the hook reports the error at this line before the branch runs, and the
// branch then runs normally when the player chooses to go on.
#define IF(line, condition) if (basic_if((line), (condition)))

// Label lines are where GOSUB and GOTO land.
#define LABEL(line, name) \
  name:                   \
  EVENT_CHECK(line)

#define GOTO(label) goto label

// GOSUB with return point `point`: push, grow the stack when it is full, jump;
// the return point is the label RETURN comes back to.
#define GOSUB(line, point, target)                                                       \
  do {                                                                                   \
    return_stack.points[return_stack.count++] = (point);                                 \
    if (return_stack.count >= static_cast<uint32_t>(return_stack.capacity))              \
      rt_grow_return_stack();                                                            \
    goto target;                                                                         \
  } while (0);                                                                           \
  return_point_##point:                                                                  \
  EVENT_CHECK(line)

// RETURN: pop and continue after the GOSUB; 0 leaves the procedure. An empty
// stack, or a number this procedure does not have, is "RETURN without GOSUB"
// and execution goes on with the next statement in the text. The procedure
// defines RETURN_POINTS as its list of `case n: goto return_point_n;`.
#define RETURN(line)                                                 \
  do {                                                               \
    if (return_stack.count != 0) {                                   \
      switch (return_stack.points[--return_stack.count]) {           \
        case 0:                                                      \
          return;                                                    \
          RETURN_POINTS                                              \
        default:                                                     \
          break;                                                     \
      }                                                              \
    }                                                                \
    rt_error(3);                                                     \
    EVENT_CHECK(line);                                               \
  } while (0)

// The two one-line key waits: DO: LOOP UNTIL INKEY$ = "" throws away every
// key already waiting; DO: LOOP UNTIL INKEY$ <> "" waits for a new key and
// consumes it.
#define DO_LOOP_UNTIL_NO_KEY(line) loop_until_inkey((line), temp_base, false)
#define DO_LOOP_UNTIL_KEY(line) loop_until_inkey((line), temp_base, true)

// --- what the statements call -------------------------------------------------

// PRINT of one string: the value goes through a scratch string of its own,
// and nothing reaches the screen while an error is pending.
void basic_print(StringDescriptor* value, bool ends_line);
// PRINT with no expression: the line end alone.
void basic_print_end();
// PRINT USING format; a; b with two single values (the PRINT ends the line).
void basic_print_using_singles(StringDescriptor* format, float a, float b);

// The value test of IF, with the event check a THEN branch starts with.
bool basic_if(uint32_t line, int64_t value);

// BASIC's numeric =: -1 or 0; a comparison with a NaN is false.
inline int32_t num_eq(double a, double b) { return a == b ? -1 : 0; }

void loop_until_inkey(uint32_t line, uint32_t temp_base, bool want_key);

// Element `subscript` of a one-dimensional string array: the subscript is
// rounded, range-checked (error 9 gives element 0 so the read stays inside
// the array) and the element returned.
StringDescriptor* string_element(const ArrayDescriptor* array, long double subscript);
// array(subscript) = value; the store is skipped when the check failed.
void string_element_store(const ArrayDescriptor* array, long double subscript, StringDescriptor* value);

// A numeric cell taken from the StaticArea and set to 0, aligned for its type.
template <class T>
T* static_cell() {
  constexpr uint32_t align = alignof(T) > 8 ? alignof(T) : 8;
  auto raw = reinterpret_cast<uintptr_t>(rt_static_alloc(sizeof(T) + align - 8));
  T* cell = reinterpret_cast<T*>((raw + align - 1) & ~static_cast<uintptr_t>(align - 1));
  *cell = 0;
  return cell;
}
