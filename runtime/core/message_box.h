#pragma once
// Message boxes: the error dialog, critical-error boxes and alerts. This is
// the seam only: a front end installs the backend that draws them (the
// window's dialog, the terminal's box), tests install a scripted one, and
// until then the console box below answers. Boxes may be shown from any
// thread.
#include <string>

// Style bits, combined with |.
enum BoxStyle : unsigned {
  box_ok = 0x0,
  box_yes_no = 0x4,
  box_system_modal = 0x1000,
};

// What show_message_box returns. box_failed means the box could not be
// shown, or ended unanswered because the program is ending.
enum BoxButton : int {
  box_failed = 0,
  button_ok = 1,
  button_yes = 6,
  button_no = 7,
};

class MessageBoxBackend {
 public:
  virtual ~MessageBoxBackend() = default;
  virtual int show(const std::string& text, const std::string& caption, unsigned style) = 0;
};

int show_message_box(const std::string& text, const std::string& caption, unsigned style);

// nullptr restores the console box.
void set_message_box_backend(MessageBoxBackend* backend);

// Text on stderr; a Yes/No answer is read from the controlling terminal.
// Without a terminal a Yes/No box fails (box_failed) and an OK box is only
// printed.
class ConsoleMessageBox : public MessageBoxBackend {
 public:
  int show(const std::string& text, const std::string& caption, unsigned style) override;
};
