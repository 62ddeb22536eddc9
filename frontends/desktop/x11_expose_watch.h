#pragma once
// Exposures of the game window that the X server itself made: another
// window over it went away, it was mapped, resized or came back from being
// hidden, and the server, keeping nothing of a covered window, asks it to
// draw those pixels again. The window toolkit runs the same display
// callback for these as for the Expose events that the runtime's own
// wake-up sends, and says nothing of which it was; a thread of its own
// reads them on a connection of its own and tells the window. The thread
// ends once the window is destroyed or the X server goes away.

using WindowExposedHandler = void (*)();

// window_id: the game window. `exposed` is called on the watcher's thread
// after each Expose the server made (one per group of rectangles), never
// for one a client sent. False when the display cannot be opened, the
// window does not exist or a watcher already runs.
bool start_x11_expose_watch(unsigned long window_id, WindowExposedHandler exposed);

// Ends the watcher and waits for its thread (tests; the program lets it end
// by itself). Does nothing when none runs.
void stop_x11_expose_watch();
bool x11_expose_watch_running();
