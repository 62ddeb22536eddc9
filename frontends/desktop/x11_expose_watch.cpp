#include "frontends/desktop/x11_expose_watch.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "frontends/desktop/x11_connection.h"
#include "runtime/platform/threads.h"

namespace {

struct ExposeWatch {
  std::mutex control;                  // start and stop
  // The thread is detached: the process may end while it waits. `running`
  // goes false as its last act.
  std::atomic<bool> running{false};
  std::atomic<bool> stop_wanted{false};
  int stop_pipe[2] = {-1, -1};         // written by stop_x11_expose_watch to wake the thread
};
ExposeWatch watch;

bool should_end(Display* display) {
  return watch.stop_wanted.load(std::memory_order_acquire) || x11_connection_broken(display);
}

// Sleeps until an event or a stop request; nothing else wakes it, so a
// window that is left alone costs this thread nothing. (Without a stop
// pipe it looks for a stop request twice a second.)
void run(Display* display, Window window, WindowExposedHandler exposed) {
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {watch.stop_pipe[0], POLLIN, 0}};
  const nfds_t count = watch.stop_pipe[0] >= 0 ? 2 : 1;
  while (!should_end(display)) {
    if (XPending(display) == 0) {
      poll(fds, count, count == 2 ? -1 : 500);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == window) return;
    // A sent event is a client's (the runtime's own wake-up among them);
    // only the server's own speak of lost pixels. A group of rectangles
    // ends with count 0: one redraw covers them all.
    if (event.type == Expose && !event.xexpose.send_event && event.xexpose.count == 0) exposed();
  }
}

void watcher_main(Display* display, Window window, WindowExposedHandler exposed) {
  name_this_thread("gf-exposewatch");
  run(display, window, exposed);
  close_x11_connection(display);
  watch.running.store(false, std::memory_order_release);
}

}  // namespace

bool start_x11_expose_watch(unsigned long window_id, WindowExposedHandler exposed) {
  std::lock_guard<std::mutex> hold(watch.control);
  if (watch.running.load(std::memory_order_acquire) || window_id == 0 || exposed == nullptr) return false;
  Display* display = open_x11_connection();
  if (display == nullptr) return false;
  // Any number of clients may select exposures on one window; the toolkit
  // keeps receiving its own.
  const Window window = window_id;
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  XSync(display, False);
  if (x11_take_request_error(display) != 0 || x11_connection_broken(display)) {
    close_x11_connection(display);
    return false;
  }
  if (watch.stop_pipe[0] < 0 && pipe2(watch.stop_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    watch.stop_pipe[0] = watch.stop_pipe[1] = -1;
  watch.stop_wanted.store(false, std::memory_order_release);
  watch.running.store(true, std::memory_order_release);
  try {
    std::thread(watcher_main, display, window, exposed).detach();
  } catch (const std::system_error&) {
    watch.running.store(false, std::memory_order_release);
    close_x11_connection(display);
    return false;
  }
  return true;
}

void stop_x11_expose_watch() {
  std::lock_guard<std::mutex> hold(watch.control);
  watch.stop_wanted.store(true, std::memory_order_release);
  if (watch.stop_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(watch.stop_pipe[1], &byte, 1);
  }
  while (watch.running.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  watch.stop_wanted.store(false, std::memory_order_release);
  char drain[16];
  while (watch.stop_pipe[0] >= 0 && read(watch.stop_pipe[0], drain, sizeof drain) > 0) {
  }
}

bool x11_expose_watch_running() { return watch.running.load(std::memory_order_acquire); }
