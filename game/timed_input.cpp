// Greyfallow: FUNCTION timed_input, lines 416 to 453 of the listing. The
// command line editor with the countdown clock. It reads the key-event
// queue rather than the key buffer, and redraws every pass from a saved copy
// of the screen, so a deleted character simply is not drawn again.
#include <cstdint>

#include "game/game_module.h"
#include "game/listing.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/lifecycle/display_statements.h"
#include "runtime/lifecycle/timing.h"
#include "runtime/strings/memory_locks.h"
#include "runtime/strings/print_using.h"

namespace {

int32_t to_int(float value) { return static_cast<int32_t>(rt_round_to_int64(static_cast<long double>(value))); }

}  // namespace

StringDescriptor* timed_input() {
  using game::deadline;
  uint32_t temp_base;
  void* saved_static;
  uint32_t saved_data_block_top;
  MemoryLockRecord* scope;
  StringDescriptor* result;
  float* start_column;
  float* start_row;
  float* key_code;
  StringDescriptor* discard_s;
  StringDescriptor* typed_s;
  long double* remaining;
  float* show_minutes;
  float* show_seconds;
  float selector;

  temp_base = temp_count();
  saved_static = static_next();
  saved_data_block_top = data_block_top();
  scope = rt_lock_new();
  scope->lock_kind = lock_kind_scope;
  result = rt_string_new(0, false);
  start_column = static_cell<float>();
  start_row = static_cell<float>();
  key_code = static_cell<float>();
  discard_s = rt_string_new(0, false);
  typed_s = rt_string_new(0, false);
  remaining = static_cell<long double>();
  show_minutes = static_cell<float>();
  show_seconds = static_cell<float>();

  LET(416, start_column, static_cast<float>(rt_pos(0)));
  LET(417, start_row, static_cast<float>(rt_csrlin()));
  STMT(419, rt_pcopy(0, 1));

  // Keys pressed during a reply, and the release of the Enter that ended the
  // previous command, must not become part of this one.
  LABEL(420, flush);
  LET(421, key_code, static_cast<float>(rt_key_event()));
  LET_S(422, discard_s, rt_inkey());
  if (COND_S(num_eq(*key_code, 0) & rt_string_equal(rt_inkey(), LIT(""))) == 0 && !error_pending())
    goto flush;
  EVENT_CHECK(423);

  LABEL(424, input_loop);
  STMT(425, rt_limit(30));
  STMT(426, rt_pcopy(1, 0));
  STMT(427, rt_locate(to_int(*start_row), to_int(*start_column), 0, 0, 0, 3));
  PRINT_VALUE(427, typed_s);
  LET(428, key_code, static_cast<float>(rt_key_event()));
  STMT(429, selector = *key_code);
  if (selector == 8) {
    LET_S(431, typed_s, rt_left(typed_s, rt_len(typed_s) - 1));
  } else if ((selector >= 65 && selector <= 90) || (selector >= 97 && selector <= 122) || selector == 32) {
    LET_S(433, typed_s, rt_ucase(rt_concat(typed_s, rt_chr(to_int(*key_code)))));
  }
  LET(435, remaining, static_cast<long double>(*deadline - rt_timer(0.001, true)));
  // Minutes from the remaining time rounded to the second, so the seconds
  // shown run from -0.5 to 59.5.
  LET(436, show_minutes, static_cast<float>(rt_round_to_int64(*remaining) / 60));
  LET(437, show_seconds, static_cast<float>(*remaining - static_cast<long double>(*show_minutes * 60.0f)));
  STMT(438, rt_locate(2, 32, 0, 0, 0, 3));
  SSTMT(438, basic_print_using_singles(LIT(" ###:##.###"), *show_minutes, *show_seconds));
  IF(439, *remaining <= 0 ? -1 : 0) { GOTO(time_up); }
  STMT(440, rt_display());
  IF(443, num_eq(*key_code, 13)) {
    LET_S(444, result, typed_s);
    STMT(445, rt_autodisplay());
    goto leave;
  }
  GOTO(input_loop);

  LABEL(447, time_up);
  CLS(448);
  PRINT(449, "Time has run out. You wander on through the dark, lost, and you always");
  PRINT(450, "will. Those behind the crimes against you, and against the innocents");
  PRINT(451, "who tried to expose their cult, have gained a new member.");
  STMT(452, rt_display());
  END_(453);

leave:
  rt_string_free(discard_s);
  rt_string_free(typed_s);
  rt_lock_release(scope);
  rt_static_release(saved_static);
  set_data_block_top(saved_data_block_top);
  return rt_string_make_temporary(result);
}
