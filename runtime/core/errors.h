#pragma once
// BASIC run-time errors: raising and the message table. The dialog that
// reports a pending error belongs to the program's event hook above.
#include <cstdint>

// Raises BASIC error n. Critical numbers show their box and end the process
// at once from the calling thread; others are kept (the first one wins) and
// served after the statement. Callers return right after it.
void rt_error(int32_t n);

// The message for an error number ("Unprintable error" when unknown).
const char* error_message(int32_t n);

// True for the numbers rt_error ends the process on at once.
bool is_immediate_critical(int32_t n);
