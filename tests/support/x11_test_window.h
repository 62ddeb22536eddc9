#pragma once
// A plain 200x150 window at the top-left corner of a test's X server, on a
// connection of its own, standing in for the game window.
//
// Include it after the test framework: Xlib's macros (None, Bool ...)
// clash with names there.
#include <X11/Xlib.h>

#include "frontends/desktop/x11_connection.h"
#include "support/xvfb.h"

struct X11TestWindow {
  Display* display = nullptr;
  Window window = 0;

  // Mapped before it returns; false when the server cannot be reached or
  // the window is never mapped.
  bool create() {
    display = open_x11_connection();
    if (display == nullptr) return false;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 150, 0, 0, 0);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
    return wait_for(MapNotify);
  }
  // Bounded: an event that never comes fails the caller.
  bool wait_for(int type) {
    return wait_until([&] {
      XEvent event;
      while (XPending(display))
        if (XNextEvent(display, &event), event.type == type) return true;
      return false;
    });
  }
  void destroy() {
    if (display == nullptr) return;
    if (window != 0) XDestroyWindow(display, window);
    close_x11_connection(display);
    display = nullptr;
    window = 0;
  }
};
