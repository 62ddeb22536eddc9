#pragma once
// Message boxes as small X windows of their own, on a connection of their
// own, so that any thread can show one while the display thread keeps
// drawing the game window.
#include <atomic>

#include "runtime/core/message_box.h"

class X11MessageBox : public MessageBoxBackend {
 public:
  // parent: the game window the boxes belong to, 0 for none.
  explicit X11MessageBox(unsigned long parent = 0) : parent_(parent) {}
  void set_parent(unsigned long parent) { parent_.store(parent, std::memory_order_release); }

  // Without a display the box goes to the terminal instead. box_failed when
  // the connection is lost while the box is up, when the display was lost
  // before, or once the program is asked to end (the answer can no longer matter).
  // Ctrl+Break in the box goes to key intake, as in the game window.
  int show(const std::string& text, const std::string& caption, unsigned style) override;

 private:
  std::atomic<unsigned long> parent_;
  ConsoleMessageBox terminal_;
};

// Makes X message boxes the backend, owned by the given window (0: none);
// a later call only changes the owner. False, with the backend left as it
// was, when the display cannot be opened.
bool install_x11_message_boxes(unsigned long parent_window_or_0);
