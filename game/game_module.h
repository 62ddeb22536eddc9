#pragma once
// The game module: Greyfallow, episode 17 of "Sleuthmoor", as the BASIC
// program it is, statement by statement.
#include "runtime/strings/arrays.h"
#include "runtime/strings/string_descriptor.h"

// The main program; the program thread runs it. It never returns: every
// way out of the game is END.
void game_main();

// The command input with the countdown clock: the command typed when Enter
// was pressed, as a temporary. On time-out it shows the time-out ending and
// ends the program instead of returning.
StringDescriptor* timed_input();

// Module variables, live for the whole run. Numeric ones are cells in the
// StaticArea, taken at the first entry of game_main.
namespace game {
extern float* room;            // current location, 1 to 16
extern float* shovel_carried;  // 1 once the shovel is carried
extern float* limit_minutes;
extern float* limit_seconds;
extern float* limit_total;     // the time limit in seconds
extern double* deadline;       // the TIMER value at which time runs out
extern ArrayDescriptor* exits_s;   // exits$(1 TO 16)
extern StringDescriptor* command_s;  // command$
}  // namespace game

// Tests only. The room hook writes `room` from another thread and must be
// called while the program waits for a command; the key that follows
// publishes the write to the program thread.
void game_force_room_for_tests(float room);
// The deadline once play has started (0 before), for a test clock.
double game_deadline_for_tests();
