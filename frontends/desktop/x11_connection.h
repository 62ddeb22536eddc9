#pragma once
// Private X connections of the desktop front end (key watcher, key state,
// message boxes). A lost server or a failed request on one of them must not
// end the process the way Xlib's default handlers do: the connection is
// only marked, and its owner stops using it. Connections of other code
// (the window toolkit's) keep the handlers they had, unless a display-lost
// handler is set.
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

// What the process does once its X server is gone. The handler runs once,
// on the first thread that finds any connection broken, ours or the
// toolkit's, and should only ask for the normal shutdown. Our connections
// then carry on as above. A thread that found the toolkit's connection
// broken stays inside Xlib's handler until the process ends: the toolkit
// cannot work without its connection, and Xlib ends the process with code 1
// if that handler returns. Without a handler the toolkit's connections keep
// Xlib's behaviour. Installs the guards.
using X11DisplayLostHandler = void (*)();
void set_x11_display_lost_handler(X11DisplayLostHandler handler);

// True once the display-lost handler has been called: the shutdown is on
// its way, and nothing more can be shown.
bool x11_display_lost();
