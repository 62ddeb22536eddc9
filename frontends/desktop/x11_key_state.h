#pragma once
// The lock and modifier keys as the X server reports them, on a connection
// of its own: Caps Lock and Num Lock from the keyboard's lock state (kept by
// the key watcher from the server's events once it runs, asked for before),
// held Shift/Ctrl/Alt from the key map, Scroll Lock from the key watcher
// (the server keeps no state for it) or, before a watcher has started, from
// the keyboard's Scroll Lock indicator.
#include <cstdint>
#include <mutex>

#include "runtime/core/key_state.h"

// Xlib's own declarations, without its macros (None, Bool, Status ...).
typedef struct _XDisplay Display;
typedef unsigned long Atom;

class X11KeyState : public KeyStateSource {
 public:
  // Takes ownership of the connection (from open_x11_connection).
  explicit X11KeyState(Display* display);
  ~X11KeyState() override;
  X11KeyState(const X11KeyState&) = delete;
  X11KeyState& operator=(const X11KeyState&) = delete;

  bool lock_on(LockKey key) override;
  bool held(HeldKey key) override;

 private:
  bool modifier_locked(unsigned mask);
  bool indicator_on(Atom name);

  std::mutex mutex_;
  Display* display_;
  unsigned caps_mask_ = 0;
  unsigned num_mask_ = 0;
  Atom num_indicator_ = 0;
  Atom scroll_indicator_ = 0;
  // Keycodes of the left and right modifiers, by HeldKey; 0 for none.
  unsigned char keycodes_[7][2] = {};
};

// Opens a connection of its own and makes it the key-state source. False
// (and the source left as it was) when the display cannot be opened. Meant
// to be called once; a source it replaces is left alive.
bool install_x11_key_state();

// Round trips to the server that key-state questions have cost so far (for
// tests and measurements: the lock-key sync should cost none once the key
// watcher keeps the state).
uint64_t x11_key_state_queries();
