#include "frontends/desktop/x11_key_state.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "frontends/desktop/x11_connection.h"
#include "frontends/desktop/x11_key_watch.h"

X11KeyState::X11KeyState(Display* display) : display_(display) {
  caps_mask_ = LockMask;
  num_mask_ = XkbKeysymToModifiers(display_, XK_Num_Lock);
  num_indicator_ = XInternAtom(display_, "Num Lock", False);
  scroll_indicator_ = XInternAtom(display_, "Scroll Lock", False);
  struct Keys {
    HeldKey key;
    KeySym first, second;
  } const keys[] = {
      {HeldKey::scroll_lock, XK_Scroll_Lock, NoSymbol},
      {HeldKey::shift_left, XK_Shift_L, NoSymbol},
      {HeldKey::shift_right, XK_Shift_R, NoSymbol},
      {HeldKey::ctrl_left, XK_Control_L, NoSymbol},
      {HeldKey::ctrl_right, XK_Control_R, NoSymbol},
      {HeldKey::alt_left, XK_Alt_L, XK_Meta_L},
      // Layouts with AltGr put it where the right Alt key is.
      {HeldKey::alt_right, XK_Alt_R, XK_ISO_Level3_Shift},
  };
  for (const Keys& k : keys) {
    unsigned char* slot = keycodes_[static_cast<int>(k.key)];
    slot[0] = XKeysymToKeycode(display_, k.first);
    if (k.second != NoSymbol) slot[1] = XKeysymToKeycode(display_, k.second);
  }
}

X11KeyState::~X11KeyState() { close_x11_connection(display_); }

namespace {
std::atomic<uint64_t> server_queries{0};
}  // namespace

uint64_t x11_key_state_queries() { return server_queries.load(std::memory_order_relaxed); }

bool X11KeyState::modifier_locked(unsigned mask) {
  if (mask == 0) return false;
  // While the key watcher runs it keeps the locked modifiers from the
  // server's own announcements; no round trip is needed.
  if (x11_locked_mods_tracked()) return (x11_locked_mods() & mask) != 0;
  server_queries.fetch_add(1, std::memory_order_relaxed);
  XkbStateRec state;
  if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return false;
  return (state.locked_mods & mask) != 0;
}

bool X11KeyState::indicator_on(Atom name) {
  server_queries.fetch_add(1, std::memory_order_relaxed);
  Bool on = False;
  Bool exists = XkbGetNamedIndicator(display_, name, nullptr, &on, nullptr, nullptr);
  return exists && on;
}

bool X11KeyState::lock_on(LockKey key) {
  if (key == LockKey::scroll && x11_scroll_lock_tracked()) return x11_scroll_lock_on();
  std::lock_guard<std::mutex> hold(mutex_);
  if (x11_connection_broken(display_)) return false;
  switch (key) {
    case LockKey::caps: return modifier_locked(caps_mask_);
    // Num Lock may be bound to no modifier; its indicator still follows it.
    case LockKey::num: return num_mask_ != 0 ? modifier_locked(num_mask_) : indicator_on(num_indicator_);
    case LockKey::scroll: return indicator_on(scroll_indicator_);
  }
  return false;
}

bool X11KeyState::held(HeldKey key) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (x11_connection_broken(display_)) return false;
  server_queries.fetch_add(1, std::memory_order_relaxed);
  char keys[32];
  if (!XQueryKeymap(display_, keys) || x11_connection_broken(display_)) return false;
  for (unsigned char code : keycodes_[static_cast<int>(key)])
    if (code != 0 && (keys[code / 8] >> (code % 8)) & 1) return true;
  return false;
}

bool install_x11_key_state() {
  Display* display = open_x11_connection();
  if (display == nullptr) return false;
  // Never deleted: the control thread may read it up to the process exit,
  // and a source replaced by a later call may still be in use. The list
  // keeps every one reachable, so leak checkers do not count them.
  static std::mutex installed_mutex;
  static auto* installed = new std::vector<X11KeyState*>;  // outlives static destructors
  auto* source = new X11KeyState(display);
  {
    std::lock_guard<std::mutex> hold(installed_mutex);
    installed->push_back(source);
  }
  set_key_state_source(source);
  return true;
}
