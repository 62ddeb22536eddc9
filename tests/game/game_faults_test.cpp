// What a player can do to the running game besides playing it: close the
// window or press Ctrl+Break wherever the game is waiting, flood it with
// keys, and play on for thousands of turns. Every run must end with exit
// code 0, and nothing may hang (the harness reports STUCK ten seconds after
// its script if the process is still there).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "game_play.h"

namespace {

struct WaitingPoint {
  const char* name;
  std::string reach;                 // script from the start to the point
  std::vector<std::string> env;
  int row;                           // a row of the dump taken there...
  const char* text;                  // ...and what it reads
};

std::vector<WaitingPoint> waiting_points() {
  const std::string start = start_game;
  return {
      {"ErrorDialog", start + "force_room 17\nkey enter\nwait_box\n", {"GF_BOX_ANSWERS=wait"}, 0, ""},
      {"Pause", start + "pause\nwait_paused\n", {}, 20, ">"},
      {"EndPrompt", start + "type q\nkey enter\nwait_row 25 Press any key to continue\n", {}, 25,
       "Press any key to continue"},
      {"KeyWait", start + "type help\nkey enter\nwait_row 15 PRESS ANY KEY...\nwait_key_wait\n", {}, 15,
       "PRESS ANY KEY..."},
      {"CommandInput", start + "type lo\nwait_row 20 > LO\n", {}, 20, "> LO"},
  };
}

struct FaultCase {
  WaitingPoint point;
  const char* fault;  // a harness command
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.point.name << " + " << c.fault; }

class GameFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(GameFaultTest, EndsWithExitCodeZero) {
  const FaultCase& c = GetParam();
  const Play p = play(c.point.reach + "dump\n" + c.fault + "\n", c.point.env);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  // The fault met the game where it was meant to.
  ASSERT_EQ(p.dumps.size(), 1u) << p.child.out;
  if (c.point.row != 0) {
    EXPECT_EQ(rtrimmed(p.dumps[0][static_cast<size_t>(c.point.row - 1)]), c.point.text);
  }
  if (c.point.env.empty()) {
    EXPECT_TRUE(p.boxes.empty());
  } else {
    // The dialog was up when the fault came, and no other one followed.
    ASSERT_EQ(p.boxes.size(), 1u);
    EXPECT_EQ(p.boxes[0].rfind("Unhandled Error #9|Line: 71 ", 0), 0u) << p.boxes[0];
  }
  // Ctrl+Break ends at once: no END prompt is drawn on the way out.
  if (std::string(c.fault) == "break" && c.point.row != 25) {
    EXPECT_EQ(p.child.out.find("Press any key to continue"), std::string::npos);
  }
}

std::vector<FaultCase> fault_cases() {
  std::vector<FaultCase> cases;
  for (const WaitingPoint& w : waiting_points())
    for (const char* fault : {"close", "break"}) cases.push_back({w, fault});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWaitingPoint, GameFaultTest, testing::ValuesIn(fault_cases()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.point.name) + "_" + info.param.fault;
                         });

// 100,000 presses and releases (x and Backspace in turn) arrive while the
// error dialog holds the program. Each queue keeps what it should (the
// newest 8,191 events, the first 15 keys, the newest 256 scan codes); once
// the dialog is answered play goes on, the command input throws the flood
// away on entry, and a command typed after it is read whole.
TEST(GameFlood, HundredThousandKeysDuringTheErrorDialogAreDroppedAsDesigned) {
  std::string script = start_game;
  script += "force_room 17\nkey enter\nwait_box\nflood 100000\nqueues\nrelease_box\nwait_input\n";
  script += "force_room 1\ntype look\nkey enter\nwait_row 3 PRESS ANY KEY...\ndump\nwait_key_wait\nkey any\nwait_input\n";
  script += quit_game;
  const Play p = play(script, {"GF_BOX_ANSWERS=hold,yes,yes,yes"});
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  EXPECT_EQ(p.lines("QUEUES "), std::vector<std::string>{"events=8191 buffer=15 scan_codes=256"});
  EXPECT_EQ(p.boxes.size(), 4u);
  ASSERT_EQ(p.dumps.size(), 1u);
  EXPECT_EQ(rtrimmed(p.dumps[0][0]), "SOUTH");
}

// Keys flooding in while the command input reads them, one key event a pass:
// every x is taken back by its Backspace, so the command typed after them
// still reads LOOK. Fewer keys than the event queue holds, so none may be
// lost; the clock runs 20 times faster to get through them in seconds.
TEST(GameFlood, KeysFloodingTheCommandInputAreReadInOrder) {
  std::string script = start_game;
  script += "timeout 60\nkeep_time 1700\nflood 3000\n";
  script += "type look\nkey enter\nwait_row 3 PRESS ANY KEY...\ndump\nwait_key_wait\nkey any\nwait_input\n";
  script += quit_game;
  const Play p = play(script, {}, {"--clock-scale", "20"}, 120);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), 1u);
  EXPECT_EQ(rtrimmed(p.dumps[0][0]), "SOUTH");
}

// Long play at a hundred times the speed: moves, replies that wait for a
// key, HELP, text typed and erased, unknown commands. Every statement must
// leave the temporaries as it found them, the string heap must keep its
// size, and the process must not grow once the heap has been walked through.
TEST(GameSoak, ThousandsOfTurnsKeepStorageAndMemoryBounded) {
#ifdef GF_SANITIZED_BUILD
  const long turns = 600;
#else
  const long turns = 2400;  // longer runs: make soak
#endif
  std::string script = start_game;
  script += "timeout 30\nsoak " + std::to_string(turns) + "\n";
  script += quit_game;
  const Play p = play(script, {}, {"--clock-scale", "100"}, 1200);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;

  auto field = [&](const std::string& line_prefix, const std::string& name) {
    const auto lines = p.lines(line_prefix);
    EXPECT_EQ(lines.size(), 1u) << line_prefix;
    if (lines.empty()) return -1.0;
    const size_t at = (" " + lines[0]).find(" " + name + "=");
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? -1.0 : std::atof(lines[0].c_str() + at + name.size() + 1);
  };
  EXPECT_EQ(field("SOAK ", "turns"), turns);
  EXPECT_EQ(field("SOAK ", "temp_faults"), 0);
  EXPECT_GT(field("SOAK ", "statements"), 100.0 * turns);
  // The heap never grew and no further descriptor block was needed.
  EXPECT_EQ(field("SOAK_WARM ", "heap_size"), 1048576);
  EXPECT_EQ(field("SOAK_END ", "heap_size"), 1048576);
  EXPECT_EQ(field("SOAK_END ", "descriptor_blocks"), field("SOAK_WARM ", "descriptor_blocks"));
  // The strings alive at any time are the game's own few.
  EXPECT_EQ(field("SOAK_END ", "live_max"), field("SOAK_WARM ", "live_max"));
  // After the warm-up the process grows by at most the pages of the 1 MB
  // heap and the 512 KB heap list it has not touched yet (both are walked
  // through once before compaction and packing reuse them), and some slack.
  // Under a sanitizer the process size is the sanitizer's: freed memory is
  // held back in quarantine and shadow memory grows with it.
#ifndef GF_SANITIZED_BUILD
  EXPECT_LT(field("SOAK_END ", "rss_kb_max") - field("SOAK_WARM ", "rss_kb"), 2048);
#endif
}

}  // namespace
