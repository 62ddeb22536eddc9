#pragma once
// How the runtime tells the front end that there is something new to show:
// a frame made ready, a window request from the program or the keyboard
// (title, resize, full screen), the end of a pause. The front end registers
// a wake-up that any thread may call, so that it can sleep until then
// instead of polling. Without one nothing happens.
using FrontEndWake = void (*)();

void set_front_end_wake(FrontEndWake wake);
void wake_front_end();
