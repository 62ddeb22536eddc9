#pragma once
// The message-box backend of the child-process harnesses: the answers come
// from a comma list (yes, no, ok, fail; ok once the list is used up) and
// every box is reported as one line "BOX <caption>|<text, newlines as \n>|<style>".
// "wait" leaves the box up until shutdown begins and then ends it as failed,
// as the real dialogs do, so a test can close or break the program while a
// box is showing; "hold" does the same but answers Yes when release() is
// called first.
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/message_box.h"
#include "runtime/core/shared_flags.h"

class AnsweredBoxes : public MessageBoxBackend {
 public:
  using Report = void (*)(const std::string& line);

  AnsweredBoxes(const char* answers, Report report) : report_(report) {
    std::istringstream in(answers ? answers : "");
    for (std::string a; std::getline(in, a, ',');) answers_.push_back(a);
  }

  int show(const std::string& text, const std::string& caption, unsigned style) override {
    std::string flat;
    for (char c : text) flat += c == '\n' ? std::string("\\n") : std::string(1, c);
    report_("BOX " + caption + "|" + flat + "|" + std::to_string(style));
    const std::string a = next_ < answers_.size() ? answers_[next_++] : "ok";
    if (a == "yes") return button_yes;
    if (a == "no") return button_no;
    if (a == "fail") return box_failed;
    if (a == "wait" || a == "hold") {
      released_.store(false);
      waiting_.store(true);
      while (shared_flags.closing.load(std::memory_order_acquire) == 0 && !released_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      waiting_.store(false);
      return released_.load() ? button_yes : box_failed;
    }
    return button_ok;
  }

  // A box answered "wait" or "hold" is up.
  bool waiting() const { return waiting_.load(); }
  // Answers a box held by "hold" with Yes.
  void release() { released_.store(true); }

 private:
  std::atomic<bool> waiting_{false};
  std::atomic<bool> released_{false};
  Report report_;
  std::vector<std::string> answers_;
  size_t next_ = 0;
};
