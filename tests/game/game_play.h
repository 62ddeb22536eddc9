#pragma once
// Playing the game in the headless harness: a script of key presses and
// waits goes in, the screens the game showed and how the process ended come
// out.
#include <string>
#include <vector>

#include "support/child_process.h"

using Screen = std::vector<std::string>;  // rows 1 to 25 at [0] to [24], 80 characters each

struct Play {
  ChildResult child;
  std::vector<Screen> dumps;        // every "dump", in order
  std::vector<std::string> boxes;   // every message box: caption|text|style
  std::vector<std::string> lines(const std::string& prefix) const { return lines_with(child.out, prefix); }
  bool ended_cleanly() const;       // exit code 0 and no FAIL or STUCK
};

Play play(const std::string& script, const std::vector<std::string>& env = {},
          const std::vector<std::string>& harness_args = {}, double timeout_seconds = 60);

// Script pieces.
// Through the introduction's two key presses to the first command input.
extern const char* const start_game;
// Q, then the key that answers END's prompt.
extern const char* const quit_game;
// One command and Enter, then the next command input: for commands that
// show no reply that waits for a key.
std::string command(const std::string& text);
// A walk of single-letter moves ("SESSW..."), each to the next input.
std::string walk(const std::string& moves);

std::string rtrimmed(const std::string& s);
