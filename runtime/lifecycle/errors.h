#pragma once
// BASIC run-time errors: raising, the message table and the error dialog.
#include <cstdint>

// Where the error being served was raised; written by rt_line_event just
// before it serves the error, read by the dialog. Program thread only.
struct ErrorLocation {
  uint32_t line = 0;
  uint32_t include_line = 0;        // 0 when the statement is not from an included file
  const char* include_file = nullptr;
};

extern ErrorLocation error_location;

// Raises BASIC error n. Critical numbers show their box and end the process
// at once from the calling thread; others are kept (the first one wins) and
// served after the statement. Callers return right after it.
void rt_error(int32_t n);

// Shows the dialog for the pending error. Continue clears the error and
// returns; No stops the program and never returns; a critical error ends
// the process.
void service_pending_error();

// The message for an error number ("Unprintable error" when unknown).
const char* error_message(int32_t n);

// True for the numbers rt_error ends the process on at once.
bool is_immediate_critical(int32_t n);
