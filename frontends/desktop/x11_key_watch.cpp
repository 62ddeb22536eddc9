#include "frontends/desktop/x11_key_watch.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "frontends/desktop/x11_connection.h"
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/lifecycle/control_thread.h"
#include "runtime/platform/threads.h"

namespace {

// How long the thread sleeps in poll() before it looks at the shutdown
// flag by itself; a stop request and every X event wake it at once.
constexpr int poll_slice_ms = 500;

std::mutex control_mutex;       // start and stop
// The watcher is detached: the process may end while it runs, and one that
// ended with the window is never joined. `running` goes false as its last act.
std::atomic<bool> running{false};
std::atomic<bool> stop_wanted{false};
int stop_pipe[2] = {-1, -1};    // written by stop_x11_key_watch to wake the thread
std::atomic<bool> scroll_tracked{false};
std::atomic<bool> scroll_on{false};
// The keyboard's locked modifiers as the watcher last heard them (XKB
// state-notify events on its connection), so that nobody has to ask the
// server; valid while locks_tracked.
std::atomic<bool> locks_tracked{false};
std::atomic<unsigned> locked_mods{0};

bool indicator_on(Display* display, const char* name) {
  Bool on = False;
  const Atom atom = XInternAtom(display, name, False);
  if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
  return on;
}

int32_t code_for(KeySym sym) {
  switch (sym) {
    case XK_Pause: return key::pause;
    case XK_Break: return key::break_key;
    case XK_Scroll_Lock: return key::scroll_lock_key;
    default: return 0;
  }
}

struct Watch {
  Display* display;
  Window window;
  int xkb_event_base = -1;  // -1: no XKB events selected
  // The code each X keycode delivered when it went down, so that its release
  // reports the same code: Ctrl let go before Pause turns Break into Pause.
  int32_t down_code[256] = {};

  void on_press(XKeyEvent& event) {
    KeySym sym = NoSymbol;
    char text[8];
    XLookupString(&event, text, sizeof text, &sym, nullptr);
    const int32_t code = code_for(sym);
    if (code == 0 || event.keycode > 255) return;
    // With detectable auto-repeat a held key repeats its press without a
    // release in between; only a fresh press toggles Scroll Lock, and not
    // with Ctrl, which makes it Break.
    const bool fresh = down_code[event.keycode] == 0;
    down_code[event.keycode] = code;
    key_down(code);
    if (code == key::scroll_lock_key && fresh && (event.state & ControlMask) == 0)
      scroll_on.store(!scroll_on.load(std::memory_order_relaxed), std::memory_order_release);
  }

  void on_release(XKeyEvent& event) {
    if (event.keycode > 255) return;
    int32_t code = down_code[event.keycode];
    if (code == 0) {
      // Pressed before the watcher started.
      KeySym sym = NoSymbol;
      char text[8];
      XLookupString(&event, text, sizeof text, &sym, nullptr);
      code = code_for(sym);
    }
    down_code[event.keycode] = 0;
    if (code != 0) key_up(code);
  }

  bool should_end() const {
    return stop_wanted.load(std::memory_order_acquire) ||
           shared_flags.closing.load(std::memory_order_acquire) != 0 || x11_connection_broken(display);
  }

  void run() {
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
    while (!should_end()) {
      if (XPending(display) == 0) {
        poll(fds, stop_pipe[0] >= 0 ? 2 : 1, poll_slice_ms);
        continue;
      }
      XEvent event;
      XNextEvent(display, &event);
      if (xkb_event_base >= 0 && event.type == xkb_event_base) {
        const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
        if (xkb.any.xkb_type == XkbStateNotify) {
          locked_mods.store(static_cast<unsigned>(xkb.state.locked_mods), std::memory_order_release);
          // At once, rather than at the control thread's next sync.
          sync_lock_keys();
        }
        continue;
      }
      if (event.type == KeyPress)
        on_press(event.xkey);
      else if (event.type == KeyRelease)
        on_release(event.xkey);
      else if (event.type == DestroyNotify && event.xdestroywindow.window == window)
        return;
    }
  }
};

// Asks the server for lock-state events on this connection and reads the
// state once; from then on the events keep it. The XKB event number, or
// -1 when the server has no XKB.
int track_lock_state(Display* display) {
  int opcode = 0, event_base = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &event_base, &error_base, &major, &minor)) return -1;
  if (!XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask, XkbModifierLockMask))
    return -1;
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return -1;
  locked_mods.store(state.locked_mods, std::memory_order_release);
  locks_tracked.store(true, std::memory_order_release);
  return event_base;
}

void watcher_main(Display* display, Window window, int xkb_event_base) {
  name_this_thread("gf-keywatch");
  {
    Watch watch{display, window, xkb_event_base};
    watch.run();
  }
  // The state is no longer kept: askers go back to the server.
  locks_tracked.store(false, std::memory_order_release);
  close_x11_connection(display);
  running.store(false, std::memory_order_release);
}

}  // namespace

bool start_x11_key_watch(unsigned long window_id) {
  std::lock_guard<std::mutex> hold(control_mutex);
  if (running.load(std::memory_order_acquire) || window_id == 0) return false;
  Display* display = open_x11_connection();
  if (display == nullptr) return false;
  // Without this the second connection sees a spurious release before every
  // press, and a held key could not be told from a fresh press.
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(display, True, &detectable);
  const Window window = window_id;
  XSelectInput(display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
  XSync(display, False);
  if (x11_take_request_error(display) != 0 || x11_connection_broken(display)) {
    close_x11_connection(display);
    return false;
  }
  if (!scroll_tracked.load(std::memory_order_acquire)) {
    scroll_on.store(indicator_on(display, "Scroll Lock"), std::memory_order_release);
    scroll_tracked.store(true, std::memory_order_release);
  }
  const int xkb_event_base = track_lock_state(display);
  if (stop_pipe[0] < 0 && pipe2(stop_pipe, O_NONBLOCK | O_CLOEXEC) != 0) stop_pipe[0] = stop_pipe[1] = -1;
  stop_wanted.store(false, std::memory_order_release);
  running.store(true, std::memory_order_release);
  try {
    std::thread(watcher_main, display, window, xkb_event_base).detach();
  } catch (const std::system_error&) {
    locks_tracked.store(false, std::memory_order_release);
    running.store(false, std::memory_order_release);
    close_x11_connection(display);
    return false;
  }
  return true;
}

void stop_x11_key_watch() {
  std::lock_guard<std::mutex> hold(control_mutex);
  stop_wanted.store(true, std::memory_order_release);
  if (stop_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(stop_pipe[1], &byte, 1);
  }
  while (running.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop_wanted.store(false, std::memory_order_release);
  char drain[16];
  while (stop_pipe[0] >= 0 && read(stop_pipe[0], drain, sizeof drain) > 0) {
  }
}

bool x11_key_watch_running() { return running.load(std::memory_order_acquire); }
bool x11_scroll_lock_tracked() { return scroll_tracked.load(std::memory_order_acquire); }
bool x11_scroll_lock_on() { return scroll_on.load(std::memory_order_acquire); }
bool x11_locked_mods_tracked() { return locks_tracked.load(std::memory_order_acquire); }
unsigned x11_locked_mods() { return locked_mods.load(std::memory_order_acquire); }
