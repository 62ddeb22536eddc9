#pragma once
// Diagnostic boxes of the display path: shown, then execution carries on.
#include <string>

void show_alert(const std::string& text);
void show_alert_number(int n);
