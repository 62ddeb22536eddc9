#pragma once
// Message boxes as the page's dialog: the error dialog and the critical-error
// boxes with their caption, text and buttons. The thread that asks waits for
// the answer, as it waits for the desktop's dialog; it gives up once the
// program is ending.
#include "runtime/core/message_box.h"

class PageBoxes : public MessageBoxBackend {
 public:
  int show(const std::string& text, const std::string& caption, unsigned style) override;
};

// The box's text for the page: the screen's characters (code page 437) as
// UTF-8, with line breaks kept.
std::string page_box_text(const std::string& text);
