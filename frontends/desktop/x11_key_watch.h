#pragma once
// Keys the window toolkit never reports (Pause, Ctrl+Pause as Break, Scroll
// Lock), read by a thread of its own on a second X connection and passed to
// key intake; the same thread keeps the lock state from XKB events. The thread ends by itself once shutdown begins, when the
// window is destroyed or when the X server goes away; it never holds up the
// process exit.

// window_id: the X window the player types into. False when the display
// cannot be opened, the window does not exist or a watcher already runs.
bool start_x11_key_watch(unsigned long window_id);

// Ends the watcher and waits for its thread (tests; the runtime lets it end
// by itself). Does nothing when none runs.
void stop_x11_key_watch();
bool x11_key_watch_running();

// Scroll Lock's toggle state as the watcher counts it from key presses: the
// X server does not keep one for it. Seeded from the keyboard's Scroll Lock
// indicator when the first watcher starts.
bool x11_scroll_lock_tracked();
bool x11_scroll_lock_on();

// The keyboard's locked modifiers (Caps Lock's LockMask, Num Lock's
// modifier) as the server last announced them to the watcher; read once
// when it starts and kept by state-notify events, so that the lock-key
// sync needs no round trip. Tracked only while a watcher runs.
bool x11_locked_mods_tracked();
unsigned x11_locked_mods();
