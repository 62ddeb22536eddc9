#pragma once
// The per-statement event hook and the event dispatcher.
#include <cstdint>

// Called by generated code after a statement when event_flag is set, and by
// the runtime's waits every few milliseconds: serves pause, shutdown, a
// pending error, then ON KEY and ON TIMER handlers.
void rt_line_event(uint32_t line, uint32_t include_line, const char* include_file);

// Runs the handlers whose events are due.
void dispatch_events();

// How handler bodies of the program are run: the program supplies a routine
// that runs handler number `handler` with its argument. Programs without
// handlers leave it unset.
using HandlerRunner = void (*)(int32_t handler, int64_t argument);
void set_handler_runner(HandlerRunner runner);
