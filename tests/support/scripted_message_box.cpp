/*
 * Records each box and answers it from the front of a queue, with one mutex guarding both lists
 * against use from several threads.
 */
#include "tests/support/scripted_message_box.h"

void ScriptedMessageBox::queue_answer(int button) {
  std::lock_guard<std::mutex> hold(mutex_);
  answers_.push_back(button);
}

std::vector<ShownBox> ScriptedMessageBox::shown() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return shown_;
}

int ScriptedMessageBox::show(const std::string& text, const std::string& caption, unsigned style) {
  std::lock_guard<std::mutex> hold(mutex_);
  shown_.push_back({text, caption, style});
  // The box is already recorded here, so one without a queued answer still appears in shown().
  if (answers_.empty()) return default_answer_;
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}
