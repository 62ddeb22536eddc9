#pragma once
// The error dialog: how the program thread reports a pending BASIC error
// after the statement that raised it.
#include <cstdint>

// Where the error being served was raised; written by rt_line_event just
// before it serves the error, read by the dialog. Program thread only.
struct ErrorLocation {
  uint32_t line = 0;
  uint32_t include_line = 0;        // 0 when the statement is not from an included file
  const char* include_file = nullptr;
};

extern ErrorLocation error_location;

// Shows the dialog for the pending error. Continue clears the error and
// returns; No stops the program and never returns; a critical error ends
// the process.
void service_pending_error();
