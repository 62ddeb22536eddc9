#include "frontends/desktop/desktop.h"

#include "frontends/desktop/glut_window.h"
#include "frontends/desktop/x11_key_state.h"
#include "frontends/desktop/x11_key_watch.h"
#include "frontends/desktop/x11_message_box.h"

namespace {

// Each falls back quietly (no watcher, terminal boxes) when X11 refuses.
void on_window_created(unsigned long x11_window) {
  start_x11_key_watch(x11_window);
  install_x11_message_boxes(x11_window);
}

}  // namespace

void use_desktop_window(RuntimeOptions& options) {
  install_x11_key_state();
  add_window_created_hook(on_window_created);
  options.front_end = run_glut_window;
}
