#pragma once
// Runs the runtime harness (or any program) as a child process and collects
// what it printed and how it ended.
#include <string>
#include <vector>

struct ChildResult {
  int exit_code = -1;      // -1 when it did not exit normally
  int signal = 0;          // the signal that ended it, if any
  bool timed_out = false;  // killed after the time limit
  std::string out;         // standard output
  std::string err;         // standard error
  double seconds = 0;      // wall time from spawn to exit
};

// env entries are "NAME=value" added to the current environment. The child
// runs in a process group of its own, which is killed when the child has
// not ended (output closed and process gone) within the time limit, and
// cleared of any leftovers when it has; it dies with the test process.
ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                      double timeout_seconds = 20);

// The harness with a scenario name and its arguments.
ChildResult run_harness(const std::string& scenario, const std::vector<std::string>& args = {},
                        const std::vector<std::string>& env = {}, double timeout_seconds = 20);

// The lines of `text` that start with `prefix`, prefix removed.
std::vector<std::string> lines_with(const std::string& text, const std::string& prefix);
