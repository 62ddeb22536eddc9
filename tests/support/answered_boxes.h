#pragma once
// The message-box backend of the child-process harnesses: the answers come
// from a comma list (yes, no, ok, fail; ok once the list is used up) and
// every box is reported as one line "BOX <caption>|<text, newlines as \n>|<style>".
#include <sstream>
#include <string>
#include <vector>

#include "runtime/platform/message_box.h"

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
    return button_ok;
  }

 private:
  Report report_;
  std::vector<std::string> answers_;
  size_t next_ = 0;
};
