/*
 * Shows diagnostic text in an OK-only message box and ignores the answer.
 */
#include "runtime/core/alerts.h"

#include "runtime/core/message_box.h"

void show_alert(const std::string& text) { show_message_box(text, "Alert", box_system_modal | box_ok); }

void show_alert_number(int n) { show_alert(std::to_string(n)); }
