/*
 * Runs a script of newline-ended commands in a child harness process and sorts its printed output
 * into screens and message boxes. The string pieces are joined in playing order before play()
 * starts, and parsing begins only once run_child has returned, so waits must be in the script
 * itself.
 */
#include "game_play.h"

#include <sstream>

// The bare "wait_row 15" waits for the prompt row to go blank, so the second key cannot go out
// while the first screen still stands.
const char* const start_game =
    "wait_row 15 Press any key to Continue...\n"
    "wait_key_wait\n"
    "key any\n"
    "wait_row 15\n"
    "wait_key_wait\n"
    "key any\n"
    "wait_input\n";

const char* const quit_game =
    "type q\n"
    "key enter\n"
    "wait_row 25 Press any key to continue\n"
    "wait_key_wait\n"
    "key any\n";

std::string command(const std::string& text) { return "type " + text + "\nkey enter\nwait_input\n"; }

std::string walk(const std::string& moves) {
  std::string s;
  for (char m : moves) s += command(std::string(1, m));
  return s;
}

std::string rtrimmed(const std::string& s) {
  // Blank or empty input gives npos; "> LO  " gives 3, so four characters stay.
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

bool Play::ended_cleanly() const {
  // The probe line also says that every statement left the temporaries as
  // it found them.
  return child.exit_code == 0 && lines("FAIL").empty() && lines("STUCK").empty() &&
         lines("EXIT code=0").size() == 1 && lines("PROBE ").size() == 1 &&
         lines("PROBE ")[0].find(" temp_faults=0 ") != std::string::npos;
}

Play play(const std::string& script, const std::vector<std::string>& env,
          const std::vector<std::string>& harness_args, double timeout_seconds) {
  Play p;
  std::vector<std::string> argv{GF_GAME_HARNESS_PATH, "-e", script};
  argv.insert(argv.end(), harness_args.begin(), harness_args.end());
  p.child = run_child(argv, env, timeout_seconds);
  std::istringstream in(p.child.out);
  Screen current;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ROW ", 0) == 0) {
      // "ROW nn|<80>|"
      current.push_back(line.substr(7, 80));
      // A dump cut off before its 25th row is never stored.
      if (current.size() == 25) {
        p.dumps.push_back(current);
        current.clear();
      }
    } else if (line.rfind("BOX ", 0) == 0) {
      p.boxes.push_back(line.substr(4));
    }
  }
  return p;
}
