#include "frontends/desktop/x11_connection.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Few connections are open at once: the key state, the key watcher, the
// expose watcher, the display wake-up and one message box.
constexpr int max_connections = 8;

struct Guard {
  std::atomic<Display*> display{nullptr};
  std::atomic<bool> broken{false};
  std::atomic<int> request_error{0};
};

Guard guards[max_connections];
std::mutex install_mutex;
XErrorHandler other_error_handler = nullptr;
XIOErrorHandler other_io_error_handler = nullptr;
std::atomic<X11DisplayLostHandler> lost_handler{nullptr};
std::atomic<bool> display_lost{false};

Guard* guard_of(Display* display) {
  if (display == nullptr) return nullptr;
  for (Guard& g : guards)
    if (g.display.load(std::memory_order_acquire) == display) return &g;
  return nullptr;
}

int on_request_error(Display* display, XErrorEvent* event) {
  if (Guard* g = guard_of(display)) {
    g->request_error.store(event->error_code, std::memory_order_release);
    return 0;
  }
  return other_error_handler ? other_error_handler(display, event) : 0;
}

// Every connection of the process goes to the same server, so the first
// one to break speaks for all of them.
void report_display_lost() {
  const X11DisplayLostHandler handler = lost_handler.load(std::memory_order_acquire);
  if (handler == nullptr || display_lost.exchange(true, std::memory_order_acq_rel)) return;
  handler();
}

// Runs before the exit handler below for every connection in the process;
// ours stay quiet, the others get what they had before or, with a
// display-lost handler, wait here for the shutdown it asked for.
int on_io_error(Display* display) {
  if (guard_of(display) != nullptr) {
    report_display_lost();
    return 0;
  }
  if (lost_handler.load(std::memory_order_acquire) == nullptr)
    return other_io_error_handler ? other_io_error_handler(display) : 0;
  report_display_lost();
  // The shutdown ends the process from the control thread; this thread only
  // has to stay out of the toolkit and out of Xlib's exit.
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Xlib exits the process after an IO error unless this per-connection
// handler returns; once it has, every later call on the connection returns
// at once without talking to the server.
void on_io_exit(Display* display, void*) {
  if (Guard* g = guard_of(display)) g->broken.store(true, std::memory_order_release);
}

// The handlers are process-wide. Other code may have replaced ours since the
// last connection was opened, so they are put back on top each time.
void install_handlers() {
  XErrorHandler previous = XSetErrorHandler(on_request_error);
  if (previous != on_request_error) other_error_handler = previous;
  XIOErrorHandler previous_io = XSetIOErrorHandler(on_io_error);
  if (previous_io != on_io_error) other_io_error_handler = previous_io;
}

}  // namespace

Display* open_x11_connection() {
  XInitThreads();
  std::lock_guard<std::mutex> hold(install_mutex);
  Guard* slot = nullptr;
  for (Guard& g : guards)
    if (g.display.load(std::memory_order_relaxed) == nullptr) {
      slot = &g;
      break;
    }
  if (slot == nullptr) return nullptr;
  install_handlers();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  slot->broken.store(false, std::memory_order_relaxed);
  slot->request_error.store(0, std::memory_order_relaxed);
  slot->display.store(display, std::memory_order_release);
  XSetIOErrorExitHandler(display, on_io_exit, nullptr);
  return display;
}

void close_x11_connection(Display* display) {
  if (display == nullptr) return;
  // Held across the close so that a connection opened meanwhile, which may
  // get the same address, is not mistaken for this one.
  std::lock_guard<std::mutex> hold(install_mutex);
  Guard* g = guard_of(display);
  if (g != nullptr && g->broken.load(std::memory_order_acquire)) {
    // After an IO error that did not end the process libX11's lock on the
    // connection is left unbalanced, so no further call goes near it: only
    // its socket is closed, and the small Display record is left behind
    // (kept in a list, so leak checkers see it is held on purpose).
    static auto* abandoned = new std::vector<Display*>;  // outlives static destructors
    abandoned->push_back(display);
    close(ConnectionNumber(display));
  } else {
    XCloseDisplay(display);
  }
  if (g != nullptr) g->display.store(nullptr, std::memory_order_release);
}

bool x11_connection_broken(Display* display) {
  Guard* g = guard_of(display);
  return g == nullptr || g->broken.load(std::memory_order_acquire);
}

void set_x11_display_lost_handler(X11DisplayLostHandler handler) {
  std::lock_guard<std::mutex> hold(install_mutex);
  lost_handler.store(handler, std::memory_order_release);
  install_handlers();
}

bool x11_display_lost() { return display_lost.load(std::memory_order_acquire); }

int x11_take_request_error(Display* display) {
  Guard* g = guard_of(display);
  return g == nullptr ? 0 : g->request_error.exchange(0, std::memory_order_acq_rel);
}
