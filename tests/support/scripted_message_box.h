#pragma once
// A message-box backend for tests: answers come from a queue the test fills,
// and every box is recorded.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/message_box.h"

struct ShownBox {
  std::string text;
  std::string caption;
  unsigned style = 0;
};

class ScriptedMessageBox : public MessageBoxBackend {
 public:
  // Answer given when the queue is empty.
  explicit ScriptedMessageBox(int default_answer = button_ok) : default_answer_(default_answer) {}

  void queue_answer(int button);
  std::vector<ShownBox> shown() const;
  int show(const std::string& text, const std::string& caption, unsigned style) override;

 private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::vector<ShownBox> shown_;
  int default_answer_;
};
