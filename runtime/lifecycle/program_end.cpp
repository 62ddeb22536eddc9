#include "runtime/lifecycle/program_end.h"

#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/lifecycle/program_thread.h"
#include "runtime/platform/clock.h"
#include "runtime/screen/font_cells.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/strings/string_storage.h"

namespace {

constexpr char prompt[] = "Press any key to continue";

// INKEY$ once, releasing its result; true when a key was waiting.
bool take_key() {
  const uint32_t base = temp_count();
  const bool got = rt_inkey()->length > 0;
  rt_temp_cleanup(base, 0);
  return got;
}

// The prompt goes on the bottom row of the page the player sees, whatever
// page or text view the program was writing to.
void show_prompt() {
  rt_set_dest(rt_display_image(), 1);
  const int32_t bottom = text_rows(write_image());
  rt_view_print(bottom, bottom, 3);
  rt_print(empty_string, 1);  // the line end scrolls the one-row view: the row is blank
  const uint32_t base = temp_count();
  rt_print(rt_string_literal(prompt, sizeof prompt - 1), 0);
  rt_temp_cleanup(base, 0);
}

}  // namespace

void rt_end() {
  // No BASIC file numbers exist in this runtime, so there is nothing to close.
  show_prompt();
  // Keys typed before the prompt appeared must not end it.
  while (take_key()) sleep_ms(0);
  // The prompt must become visible even if the program drew frames itself.
  shared_flags.autodisplay.store(1, std::memory_order_release);
  report_key_wait();
  // A key rings the program's wake bell, so the long sleeps cost no delay.
  uint64_t seen = shared_flags.program_wake.generation();
  do {
    shared_flags.program_wake.sleep_ms(100, seen);
    if (shared_flags.closing.load(std::memory_order_acquire)) park_program_thread();
    seen = shared_flags.program_wake.generation();
  } while (!take_key());
  shared_flags.stop_requested.store(1, std::memory_order_release);
  park_program_thread();
}
