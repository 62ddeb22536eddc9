/*
 * Turns the pending error number and its recorded location into a message box, then acts on the
 * answer. The number stays pending while the box is open.
 */
#include "runtime/lifecycle/error_dialog.h"

#include <cstdio>

#include "runtime/core/errors.h"
#include "runtime/core/message_box.h"
#include "runtime/core/shared_flags.h"
#include "runtime/lifecycle/program_thread.h"
#include "runtime/platform/process.h"

ErrorLocation error_location;

void service_pending_error() {
  const int32_t number = shared_flags.pending_error.load(std::memory_order_acquire);
  const bool critical = number >= 300 && number <= 313;
  // A nonzero include line takes precedence over the main module's line.
  const uint32_t line = error_location.include_line ? error_location.include_line : error_location.line;
  const char* place = error_location.include_line && error_location.include_file
                          ? error_location.include_file
                          : "main module";

  char text[1024];
  std::snprintf(text, sizeof text, "Line: %u (in %s)\n%s%s", line, place, error_message(number),
                critical ? "" : "\nContinue?");
  char caption[64];
  // Error 5 gives "Unhandled Error #5", and 300 gives "Critical Error #300".
  std::snprintf(caption, sizeof caption, "%s%u", critical ? "Critical Error #" : "Unhandled Error #",
                static_cast<unsigned>(number));

  if (critical) {
    show_message_box(text, caption, box_ok);
    process_exit(0);
  }
  if (show_message_box(text, caption, box_system_modal | box_yes_no) == button_no) {
    // Stored before parking, since this thread does not come back; the control thread sees the
    // flag and ends the process.
    shared_flags.stop_requested.store(1, std::memory_order_release);
    park_program_thread();
  }
  shared_flags.pending_error.store(0, std::memory_order_release);
}
