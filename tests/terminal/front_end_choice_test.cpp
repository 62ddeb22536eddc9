// The program's own options are taken off the command line; everything
// else stays for COMMAND$.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/front_end_choice.h"
#include "support/child_process.h"

namespace {

FrontEndOptions parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  return parse_front_end_options(static_cast<int>(argv.size()), argv.data());
}

TEST(FrontEndChoiceTest, OnlyKnownDoubleDashOptionsAreTaken) {
  const struct {
    std::vector<std::string> argv;
    bool terminal, help;
    std::vector<std::string> kept;
  } cases[] = {
      {{"gf"}, false, false, {"gf"}},
      {{"gf", "--terminal"}, true, false, {"gf"}},
      {{"gf", "--help"}, false, true, {"gf"}},
      {{"gf", "save1", "--terminal", "x"}, true, false, {"gf", "save1", "x"}},
      {{"gf", "--unknown", "-terminal", "--Terminal", "--terminal=1"},
       false,
       false,
       {"gf", "--unknown", "-terminal", "--Terminal", "--terminal=1"}},
      {{"gf", "--terminal", "--terminal"}, true, false, {"gf"}},
      // The program name is never an option.
      {{"--terminal"}, false, false, {"--terminal"}},
  };
  for (const auto& c : cases) {
    const FrontEndOptions got = parse(c.argv);
    EXPECT_EQ(got.terminal, c.terminal) << c.argv.size();
    EXPECT_EQ(got.help, c.help) << c.argv.size();
    EXPECT_EQ(got.kept, c.kept) << c.argv.size();
  }
}

TEST(FrontEndChoiceTest, HelpPrintsTheOptionsAndControlsAndExitsCleanly) {
  const ChildResult r = run_child({GF_GAME_PATH, "--help"}, {}, 20);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (const char* text : {"--terminal", "--help", "Ctrl+C", "Enter", "80 columns by 25 rows"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

TEST(FrontEndChoiceTest, WithoutATerminalOrDisplayTheProgramSaysSoAndEnds) {
  // No X display and standard input/output not a terminal: nothing to
  // play in, so a clear message and exit code 1.
  const ChildResult r = run_child({GF_GAME_PATH}, {"DISPLAY="}, 20);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("no terminal to play in"), std::string::npos) << r.err;
}

}  // namespace
