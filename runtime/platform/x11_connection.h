#pragma once
// Private X connections of the platform layer (key watcher, key state,
// message boxes). A lost server or a failed request on one of them must not
// end the process the way Xlib's default handlers do: the connection is
// only marked, and its owner stops using it. Connections of other code
// (the window toolkit's) keep the handlers they had.
#include <X11/Xlib.h>

// Opens the default display ($DISPLAY) with the guards installed; nullptr
// when it cannot be opened.
Display* open_x11_connection();
// Forgets the guards and closes the connection (also after it broke).
void close_x11_connection(Display* display);

// The server went away or the connection failed; no further request helps.
bool x11_connection_broken(Display* display);
// The error code of the last failed request on the connection since the
// previous call (0 for none), and forgets it. Call after XSync.
int x11_take_request_error(Display* display);
