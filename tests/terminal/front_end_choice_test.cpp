// The program's own options are taken off the command line; everything
// else stays for COMMAND$.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/front_end_choice.h"
#include "runtime/display/window_scale.h"
#include "support/child_process.h"

namespace {

// Builds an argv of pointers into the by-value `words`, which stay valid until the call returns.
// Unlike main's argv it has no null pointer at the end, so the parser has to stop by the count.
FrontEndOptions parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  return parse_front_end_options(static_cast<int>(argv.size()), argv.data());
}

// An option counts only when the whole word matches, case included: "-terminal", "--Terminal" and
// "--terminal=1" all stay in `kept`, in their order. Giving an option twice is the same as giving
// it once, and both words are removed.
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

// --transcript takes the next word whatever it looks like, so in the third row "--help" is the
// file's name. With no next word, or an empty one, the error is set and `transcript` stays empty;
// the empty word itself is left in `kept`.
TEST(FrontEndChoiceTest, PlainAndTranscriptAreTakenWithTheTranscriptsFile) {
  const struct {
    std::vector<std::string> argv;
    bool plain;
    std::string transcript, error;
    std::vector<std::string> kept;
  } cases[] = {
      {{"gf", "--plain"}, true, "", "", {"gf"}},
      {{"gf", "--transcript", "notes.txt", "x"}, false, "notes.txt", "", {"gf", "x"}},
      {{"gf", "--plain", "--transcript", "--help"}, true, "--help", "", {"gf"}},
      {{"gf", "--transcript"}, false, "", "--transcript needs the name of a file", {"gf"}},
      {{"gf", "--transcript", ""}, false, "", "--transcript needs the name of a file", {"gf", ""}},
      {{"gf", "--Plain", "-plain"}, false, "", "", {"gf", "--Plain", "-plain"}},
  };
  for (const auto& c : cases) {
    const FrontEndOptions got = parse(c.argv);
    // The whole command line goes into the failure message, since several rows have the same
    // number of words.
    const std::string name = testing::PrintToString(c.argv);
    EXPECT_EQ(got.plain, c.plain) << name;
    EXPECT_EQ(got.transcript, c.transcript) << name;
    EXPECT_EQ(got.error, c.error) << name;
    EXPECT_EQ(got.kept, c.kept) << name;
  }
}

// Both spellings, "--scale 2" and "--scale=2", are accepted, the default is 1, and the last of
// several scales wins (2 then 5 gives 5). "--scales" is not taken as a longer form of "--scale",
// so the "2" after it stays in `kept` too.
TEST(FrontEndChoiceTest, ScaleAndVersionAreTakenWithTheScalesValue) {
  const struct {
    std::vector<std::string> argv;
    int scale;
    bool version, terminal;
    std::vector<std::string> kept;
  } cases[] = {
      {{"gf"}, 1, false, false, {"gf"}},
      {{"gf", "--scale", "2"}, 2, false, false, {"gf"}},
      {{"gf", "--scale", "1"}, 1, false, false, {"gf"}},
      {{"gf", "--scale=8"}, 8, false, false, {"gf"}},
      {{"gf", "--scale", "auto"}, window_scale_automatic, false, false, {"gf"}},
      {{"gf", "--scale=auto"}, window_scale_automatic, false, false, {"gf"}},
      {{"gf", "--version"}, 1, true, false, {"gf"}},
      {{"gf", "save1", "--scale", "3", "x"}, 3, false, false, {"gf", "save1", "x"}},
      {{"gf", "--scale", "2", "--scale", "5"}, 5, false, false, {"gf"}},
      // The terminal ignores the scale, but it is still taken off.
      {{"gf", "--terminal", "--scale", "4"}, 4, false, true, {"gf"}},
      {{"gf", "--scales", "2", "--Version", "-scale"}, 1, false, false, {"gf", "--scales", "2", "--Version", "-scale"}},
      {{"--scale", "2"}, 1, false, false, {"--scale", "2"}},
  };
  for (const auto& c : cases) {
    const FrontEndOptions got = parse(c.argv);
    const std::string name = testing::PrintToString(c.argv);
    EXPECT_EQ(got.scale, c.scale) << name;
    EXPECT_EQ(got.version, c.version) << name;
    EXPECT_EQ(got.terminal, c.terminal) << name;
    EXPECT_EQ(got.kept, c.kept) << name;
    // No row here may set an error, not even the ones with unknown options, which are simply kept.
    EXPECT_EQ(got.error, "") << name;
  }
}

// The value must be plain digits or exactly "auto": a sign, a leading space, a fraction or
// trailing letters are refused, although a lenient number parser such as strtol would read " 2",
// "+2" and "2x" as 2. 99999999999 does not fit in 32 bits and must be refused, not wrapped into
// some other number.
TEST(FrontEndChoiceTest, AScaleOutsideOneToEightOrNotAWholeNumberIsAnError) {
  const std::vector<std::vector<std::string>> cases = {
      {"gf", "--scale", "0"},  {"gf", "--scale", "9"},    {"gf", "--scale", "x"},  {"gf", "--scale", ""},
      {"gf", "--scale", "2x"}, {"gf", "--scale", "-1"},   {"gf", "--scale", "+2"}, {"gf", "--scale", " 2"},
      {"gf", "--scale", "1.5"}, {"gf", "--scale", "AUTO"}, {"gf", "--scale=9"},     {"gf", "--scale="},
      {"gf", "--scale", "99999999999"},
  };
  for (const auto& argv : cases) {
    const FrontEndOptions got = parse(argv);
    // Only the common end of the message is compared, because its start quotes the value that was
    // given. A refused value leaves the scale at its default of 1.
    EXPECT_NE(got.error.find("whole number from 1 to 8, or auto"), std::string::npos)
        << testing::PrintToString(argv) << ": " << got.error;
    EXPECT_EQ(got.scale, 1) << testing::PrintToString(argv);
  }
  // With --scale as the last word there is no value to quote, so this message is worded
  // differently from the one for a bad value.
  const FrontEndOptions missing = parse({"gf", "--terminal", "--scale"});
  EXPECT_EQ(missing.error, "--scale needs a value: a whole number from 1 to 8, or auto");
  // The first problem is the one reported.
  EXPECT_EQ(parse({"gf", "--scale", "0", "--scale", "x"}).error,
            "--scale 0: the scale must be a whole number from 1 to 8, or auto");
}

// Runs the built program, since parsing alone does not show that an error stops it before a front
// end starts.
TEST(FrontEndChoiceTest, ABadScaleEndsTheProgramWithCodeOneAndSaysWhy) {
  for (const char* value : {"0", "9", "x"}) {
    // A display that cannot be opened: the program must not get as far
    // as trying one, nor the terminal.
    const ChildResult r = run_child({GF_GAME_PATH, "--scale", value}, {"DISPLAY=:99999"}, 20);
    // A child killed at the 20 second limit would not have exited normally and would leave -1
    // here, so a program that hangs fails this check as well.
    EXPECT_EQ(r.exit_code, 1) << value;
    EXPECT_EQ(r.out, "") << value;
    // The error output is compared whole, so any extra line, such as a complaint about the
    // display, fails the test.
    EXPECT_EQ(r.err, std::string("greyfallow: --scale ") + value +
                         ": the scale must be a whole number from 1 to 8, or auto\n"
                         "Try 'greyfallow --help' for the options.\n");
  }
}

// The output must be exactly one line built from the version the build passes in as
// GF_PROJECT_VERSION, with nothing on standard error.
TEST(FrontEndChoiceTest, VersionPrintsTheProjectsVersion) {
  const ChildResult r = run_child({GF_GAME_PATH, "--version"}, {"DISPLAY="}, 20);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, std::string("greyfallow ") + GF_PROJECT_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

TEST(FrontEndChoiceTest, HelpPrintsTheOptionsAndControlsAndExitsCleanly) {
  const ChildResult r = run_child({GF_GAME_PATH, "--help"}, {}, 20);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Looks for single phrases, so the help text may be laid out anew, but an option or control that
  // is dropped or reworded has to be changed here too.
  for (const char* text : {"--terminal", "--plain", "--transcript FILE", "--help", "--version", "--scale N",
                           "--scale auto", "The terminal and --plain ignore --scale.", "/time, /help and /quit",
                           "Ctrl+C", "Enter", "80 columns by 25 rows"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

TEST(FrontEndChoiceTest, WithoutATerminalOrDisplayTheProgramSaysSoAndEnds) {
  // No X display and standard input/output not a terminal: nothing to
  // play in, so a clear message and exit code 1.
  const ChildResult r = run_child({GF_GAME_PATH}, {"DISPLAY="}, 20);
  // Waiting for input that never comes would run into the time limit and give -1 instead of 1.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("no terminal to play in"), std::string::npos) << r.err;
}

}  // namespace
