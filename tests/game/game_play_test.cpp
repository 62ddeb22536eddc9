// The game played through key events in the headless harness: the real
// runtime threads run, frames are produced, and the tests read text page 0.
#include <gtest/gtest.h>

#include <map>

#include "game_play.h"

namespace {

// What the header's compass must show: exits$ of each location.
const char* const exits[17] = {nullptr,
                               "SOUTH",
                               "NORTH OR EAST",
                               "WEST OR SOUTH",
                               "NORTH OR SOUTH",
                               "NORTH OR WEST",
                               "EAST OR WEST",
                               "EAST OR SOUTH",
                               "NORTH, SOUTH, EAST, OR WEST",
                               "WEST OR SOUTH",
                               "NORTH OR SOUTH",
                               "NORTH",
                               "NORTH OR SOUTH",
                               "EAST OR SOUTH",
                               "EAST",
                               "EAST OR WEST",
                               "NORTH OR WEST"};

// How each location's text begins, to tell the locations apart, and how many
// rows it has (location 16 with the shovel still there).
const struct {
  const char* opening;
  int rows;
} location_text[17] = {{nullptr, 0},
                       {"You stand at the entranceway", 3},
                       {"A paved path winds", 2},
                       {"Thick bushes", 2},
                       {"You come upon LISA", 3},
                       {"The path narrows", 2},
                       {"Far down the path", 2},
                       {"You quicken your pace", 3},
                       {"You reach the top of a small hill", 2},
                       {"The path takes a sharp turn", 1},
                       {"An empty lawn", 2},
                       {"A small wooden dock", 4},
                       {"The path grows narrow", 2},
                       {"You creep along", 2},
                       {"A large cast-iron fence", 3},
                       {"Footprints", 2},
                       {"A young man named PAUL", 4}};

const std::string shovel_line = "You see a Groundskeepers SHOVEL sticking up in a pile of fresh earth.";

std::string row(const Screen& s, int r) { return rtrimmed(s[static_cast<size_t>(r - 1)]); }

// The location a turn's screen shows, by its text; 0 when none matches.
int location_of(const Screen& s) {
  for (int k = 1; k <= 16; ++k)
    if (row(s, 17).rfind(location_text[k].opening, 0) == 0) return k;
  return 0;
}

std::string header_row_12(bool west, bool east) {
  return "*" + std::string(33, '-') + "* " + (west ? "W" : " ") + " + " + (east ? "E" : " ") + " *" +
         std::string(36, '-') + "*";
}

// Narrative rows: written, and short enough to read on the 80-column screen
// with room to spare.
void expect_prose(const Screen& s, int first, int count) {
  for (int r = first; r < first + count; ++r) {
    EXPECT_FALSE(row(s, r).empty()) << "row " << r;
    EXPECT_LE(row(s, r).size(), 74u) << "row " << r << ": " << row(s, r);
  }
}

// A turn's screen at location k: header, compass, the location's text and
// the prompt right after it.
void expect_turn_screen(const Screen& s, int k, bool shovel_there = true) {
  ASSERT_EQ(location_of(s), k) << row(s, 17);
  const std::string e = exits[k];
  const bool n = e.find("NORTH") != std::string::npos, w = e.find("WEST") != std::string::npos,
             ea = e.find("EAST") != std::string::npos, so = e.find("SOUTH") != std::string::npos;
  EXPECT_EQ(row(s, 11), n ? std::string(38, ' ') + "N" : "") << "location " << k;
  EXPECT_EQ(s[11], header_row_12(w, ea)) << "location " << k;
  EXPECT_EQ(row(s, 13), so ? std::string(38, ' ') + "S" : "") << "location " << k;
  int rows = location_text[k].rows;
  if (k == 16 && !shovel_there) rows = 3;
  expect_prose(s, 17, k == 16 ? 2 : rows);
  if (k == 16) {
    EXPECT_EQ(row(s, 19), "");
    if (shovel_there) {
      EXPECT_EQ(row(s, 20), shovel_line);
    }
  }
  EXPECT_EQ(row(s, 17 + rows), ">") << "location " << k;
  for (int r = 18 + rows; r <= 25; ++r) EXPECT_EQ(row(s, r), "") << "location " << k << " row " << r;
}

TEST(GameOpening, IntroductionNeedsTwoKeysThenTheHeaderIsExact) {
  const Play p = play(std::string("wait_row 15 Press any key to Continue...\n"
                                  "dump\n"
                                  "wait_key_wait\n"
                                  "key any\n"
                                  "wait_row 15\n"
                                  "sleep 300\n"
                                  "dump\n"
                                  "wait_key_wait\n"
                                  "key any\n"
                                  "wait_input\n"
                                  "sleep 100\n"
                                  "dump\n") +
                      quit_game);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), 3u);

  const Screen& intro = p.dumps[0];
  EXPECT_EQ(row(intro, 1), "");
  EXPECT_EQ(row(intro, 2), "");
  expect_prose(intro, 3, 8);
  EXPECT_EQ(row(intro, 11), "");
  expect_prose(intro, 12, 2);
  EXPECT_EQ(row(intro, 14), "");
  EXPECT_EQ(row(intro, 15), "Press any key to Continue...");

  // One key clears the screen; play waits for a second one.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(p.dumps[1], r), "") << "row " << r;

  const Screen& first = p.dumps[2];
  EXPECT_EQ(row(first, 1), "");
  EXPECT_EQ(row(first, 3), "");
  EXPECT_EQ(row(first, 4), std::string(23, ' ') + std::string(32, '_'));
  EXPECT_EQ(row(first, 5), std::string(22, ' ') + "/Sleuthmoor" + std::string(22, ' ') + "\\");
  EXPECT_EQ(first[5], std::string(22, ' ') + "/Written by: Penwright" + std::string(11, ' ') + "\\" +
                          std::string(24, ' '));
  EXPECT_EQ(row(first, 7), std::string(22, ' ') + "/" + std::string(32, '_') + "\\");
  EXPECT_EQ(row(first, 8), "");
  EXPECT_EQ(row(first, 9), std::string(33, ' ') + "Episode Seventeen:");
  EXPECT_EQ(row(first, 10), std::string(30, ' ') + "Greyfallow");
  // Row 12 fills the width; its line end must not leave a blank row, or the
  // S would be on row 14.
  EXPECT_EQ(row(first, 14), "");
  EXPECT_EQ(row(first, 15), "If you are stuck just type HELP.");
  EXPECT_EQ(row(first, 16), "");
  expect_turn_screen(first, 1);
  // The countdown has just started: 30 minutes and a tenth of a second
  // below zero seconds.
  EXPECT_EQ(first[1].substr(0, 31), std::string(31, ' '));
  EXPECT_EQ(first[1].substr(31, 6), "  30:-") << first[1];
}

// Every location and its compass, reached by the moves; the moves that the
// exit table does not back (or that 12's SOUTH lacks) leave the player put.
TEST(GameWorld, EveryLocationShowsItsTextAndCompassAndMovesFollowTheMap) {
  // 1 S 2 E 3 S 4 S 5 W 6 W 7 S 8 S 11 (E S W stay) N 8 E 9 S 10 S 16 W 15 W 14
  // (N S W stay) E 15 E 16 N 10 N 9 W 8 W 13 S 12 (S stays) N 13
  const std::vector<std::pair<char, int>> steps = {
      {'S', 2},  {'E', 3},  {'S', 4},  {'S', 5},  {'W', 6},  {'W', 7},  {'S', 8},  {'S', 11},
      {'E', 11}, {'S', 11}, {'W', 11}, {'N', 8},  {'E', 9},  {'S', 10}, {'S', 16}, {'W', 15},
      {'W', 14}, {'N', 14}, {'S', 14}, {'W', 14}, {'E', 15}, {'E', 16}, {'N', 10}, {'N', 9},
      {'W', 8},  {'W', 13}, {'S', 12}, {'S', 12}, {'N', 13}};
  std::string script = std::string(start_game) + "dump\n";
  for (auto [move, to] : steps) script += command(std::string(1, move)) + "dump\n";
  script += quit_game;
  const Play p = play(script);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), steps.size() + 1);
  expect_turn_screen(p.dumps[0], 1);
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(std::string("move ") + steps[i].first + " to " + std::to_string(steps[i].second));
    expect_turn_screen(p.dumps[i + 1], steps[i].second);
  }
}

// A reply that waits for a key: its rows, where "*" stands for a line of
// narrative and anything else must match exactly. The phrases that follow
// EXAMINE are the ones the player can type next, so they are exact.
struct Reply {
  const char* command;
  std::vector<std::string> rows;
};

void add_reply(std::string& script, const Reply& r) {
  const std::string& last = r.rows.back();
  script += "type " + std::string(r.command) + "\nkey enter\n";
  if (last == "*")
    // Row 1 is blank on a turn's screen and written on every reply.
    script += "wait_filled 1\nwait_filled " + std::to_string(r.rows.size()) + "\n";
  else
    script += "wait_row " + std::to_string(r.rows.size()) + " " + last + "\n";
  script += "dump\nwait_key_wait\nkey any\nwait_input\n";
}

void expect_reply(const Screen& s, const Reply& r) {
  SCOPED_TRACE(r.command);
  for (size_t i = 0; i < r.rows.size(); ++i) {
    const int rn = static_cast<int>(i) + 1;
    if (r.rows[i] == "*")
      expect_prose(s, rn, 1);
    else
      EXPECT_EQ(row(s, rn), r.rows[i]) << "row " << rn;
  }
  for (int rn = static_cast<int>(r.rows.size()) + 1; rn <= 25; ++rn) EXPECT_EQ(row(s, rn), "") << "row " << rn;
}

const std::map<int, std::vector<Reply>> replies_by_location = {
    {4,
     {{"EXAMINE LISA", {"*", "*", "", "TALK TO LISA", "DID YOU SEE A COP RECENTLY"}},
      {"TALK TO LISA", {"May I help you?"}},
      {"DID YOU SEE A COP RECENTLY", {"Yeah, a few minutes ago. He seems like he was in a hurry."}}}},
    {7,
     {{"EXAMINE BEN", {"*", "*", "", "TALK TO BEN", "HAVE YOU SEEN A COP AROUND HERE",
                       "WHICH DIRECTION WAS HE HEADING IN"}},
      {"TALK TO BEN", {"Howdy Detective, what can I do you for?"}},
      {"HAVE YOU SEEN A COP AROUND HERE", {"*", "*", "*"}},
      {"WHICH DIRECTION WAS HE HEADING IN", {"South I'd say."}}}},
    {16,
     {{"EXAMINE PAUL", {"*", "*", "*", "", "TALK TO PAUL", "THANKS FOR YOUR TIME"}},
      {"TALK TO PAUL", {"*", "*"}},
      {"THANKS FOR YOUR TIME", {"Don't mention it."}},
      {"EXAMINE SHOVEL", {"*"}}}},
};

// Each person's commands answer at their own location and nowhere else; a
// command that answers nothing returns straight to the next input, which a
// reply waiting for a key would never do.
TEST(GameCommands, PeopleAnswerOnlyWhereTheyAre) {
  std::string script = start_game;
  std::vector<const Reply*> expected;
  auto answers_here = [&](int here) {
    script += "dump\n";
    for (const auto& r : replies_by_location.at(here)) {
      add_reply(script, r);
      expected.push_back(&r);
    }
  };
  // Every row once away from its location; each would otherwise sit on its
  // reply waiting for a key.
  for (const auto& [where, replies] : replies_by_location)
    for (const auto& r : replies) script += command(r.command);
  script += "dump\n";
  script += walk("SES");  // 1 -> 2 -> 3 -> 4
  answers_here(4);
  script += command("TALK TO BEN") + "dump\n";
  script += walk("SWW");  // 4 -> 5 -> 6 -> 7
  answers_here(7);
  script += walk("SESS");  // 7 -> 8 -> 9 -> 10 -> 16
  answers_here(16);
  script += quit_game;

  const Play p = play(script, {}, {}, 180);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  // The turn at 1 after the misplaced commands, then per location its turn
  // screen and its replies (and at 4 the turn after TALK TO BEN).
  ASSERT_EQ(p.dumps.size(), 1 + 3 + 1 + expected.size());
  size_t d = 0;
  expect_turn_screen(p.dumps[d++], 1);
  for (int where : {4, 7, 16}) {
    expect_turn_screen(p.dumps[d++], where);
    for (const auto& r : replies_by_location.at(where)) expect_reply(p.dumps[d++], r);
    if (where == 4) expect_turn_screen(p.dumps[d++], 4);
  }
}

}  // namespace

namespace {

const Reply look_at_1{"LOOK", {"SOUTH", "", "PRESS ANY KEY..."}};
const Reply inventory_empty{"INVENTORY", {"INVENTORY...", "", "", "PRESS ANY KEY..."}};
const Reply inventory_shovel{"I", {"INVENTORY...", "", "A groundkeepers shovel.", "", "PRESS ANY KEY..."}};
const Reply examine_carried_shovel{"EXAMINE SHOVEL", {"*", "*"}};
const Reply help{"HELP",
                 {"HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME...",
                  "",
                  "LOOK                         - CHECK FOR AVAILABLE EXITS",
                  "NORTH, EAST ,SOUTH, AND WEST - MOVE TO AN AVAILABLE LOCATION",
                  "EXAMINE (OBJECT)             - EXAMINE AN OBJECT",
                  "USE (OBJECT)                 - USE AN OBJECT",
                  "READ (OBJECT)                - READ AN OBJECT",
                  "TAKE (OBJECT)                - TAKE OR MOVE AN OBJECT",
                  "TALK                         - TALK TO SOMEONE",
                  "PRESENT EVIDENCE             - WHEN YOU THINK YOU'VE SOLVED THE CASE",
                  "INVENTORY                    - VIEW YOUR INVENTORY",
                  "HELP                         - VIEW THIS SCREEN",
                  "END                          - END GAME",
                  "",
                  "PRESS ANY KEY..."}};

// LOOK, INVENTORY and HELP, and the shovel's whole story: it can be taken
// only at 16 and only once, and then it is carried everywhere.
TEST(GameCommands, LookInventoryHelpAndTheShovel) {
  std::string script = start_game;
  for (const Reply* r : {&look_at_1, &inventory_empty, &help}) add_reply(script, *r);
  // Nothing to read and no evidence to present, though HELP names both.
  script += command("READ SHOVEL") + command("PRESENT EVIDENCE");
  script += command("TAKE SHOVEL") + command("EXAMINE SHOVEL");  // not at 16: nothing
  script += walk("SESSWWSESS");                                  // to 16
  script += "dump\n" + command("TAKE SHOVEL") + "dump\n" + command("TAKE SHOVEL") + "dump\n";
  add_reply(script, inventory_shovel);
  script += walk("W");  // 15: the carried shovel is examined anywhere
  add_reply(script, examine_carried_shovel);
  script += quit_game;

  const Play p = play(script, {}, {}, 120);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), 3u + 3u + 2u);
  expect_reply(p.dumps[0], look_at_1);
  expect_reply(p.dumps[1], inventory_empty);
  expect_reply(p.dumps[2], help);
  expect_turn_screen(p.dumps[3], 16, true);
  expect_turn_screen(p.dumps[4], 16, false);
  expect_turn_screen(p.dumps[5], 16, false);
  expect_reply(p.dumps[6], inventory_shovel);
  expect_reply(p.dumps[7], examine_carried_shovel);
}

// The input line: letters are capitalised as typed, Backspace takes the last
// one back, other keys are not echoed, and the command is trimmed but its
// inner spaces are kept.
TEST(GameInput, EditingCaseAndSpaces) {
  std::string script = start_game;
  script += "key backspace\ntype lOo1?k!\nwait_row 20 > LOOK\n";
  script += "key backspace\nkey backspace\nwait_row 20 > LO\ntype ok\nwait_row 20 > LOOK\ndump\n";
  script += "key enter\nwait_row 3 PRESS ANY KEY...\nwait_key_wait\nkey any\nwait_input\n";
  script += "type   look  \nkey enter\nwait_row 3 PRESS ANY KEY...\nwait_key_wait\nkey any\nwait_input\n";
  script += "type look around\nkey enter\nwait_row 3 PRESS ANY KEY...\nwait_key_wait\nkey any\nwait_input\n";
  // Two spaces inside are not LOOK AROUND; Enter alone is no command.
  script += command("look  around") + command("") + "dump\n";
  script += quit_game;
  const Play p = play(script);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), 2u);
  EXPECT_EQ(row(p.dumps[0], 20), "> LOOK");
  expect_turn_screen(p.dumps[1], 1);
}

// A reply stays until a key comes after it: the keys of the command itself
// do not end it, and the key that does is not the start of the next command.
TEST(GameInput, TheKeyThatEndsAReplyIsNotSeenByTheNextCommand) {
  std::string script = start_game;
  script += "type look\nkey enter\nwait_row 3 PRESS ANY KEY...\nsleep 400\ndump\n";
  // S would move the player south if the next input saw it.
  script += "key s\nwait_input\nsleep 200\ndump\nkey enter\nwait_input\ndump\n";
  script += quit_game;
  const Play p = play(script);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), 3u);
  expect_reply(p.dumps[0], look_at_1);
  expect_turn_screen(p.dumps[1], 1);
  expect_turn_screen(p.dumps[2], 1);
}

// The nine moves to the hatch, OPEN HATCH without digging first, the ending
// in yellow on blue, END's prompt under it, and a clean exit.
TEST(GameEnding, ShortestWalkToTheHatchAndTheBlueEnding) {
  std::string script = std::string(start_game) + walk("SESSWWSWS") + "dump\n";
  script += "type open hatch\nkey enter\nwait_row 9 Sleuthmoor Episode 17: Greyfallow\ndump\nattr 1 1\nattr 25 80\n";
  script += "wait_key_wait\nkey any\nwait_row 25 Press any key to continue\ndump\nattr 25 1\nwait_key_wait\nkey any\n";
  const Play p = play(script);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), 3u);
  expect_turn_screen(p.dumps[0], 12);
  const Screen& ending = p.dumps[1];
  expect_prose(ending, 1, 5);
  EXPECT_EQ(row(ending, 6), "");
  EXPECT_EQ(row(ending, 7), "Stay Tuned...for another thrilling case of...");
  EXPECT_EQ(row(ending, 8), "");
  EXPECT_EQ(row(ending, 9), "Sleuthmoor Episode 17: Greyfallow");
  for (int r = 10; r <= 25; ++r) EXPECT_EQ(row(ending, r), "") << r;
  // Yellow on blue over the whole screen, END's prompt included.
  EXPECT_EQ(p.lines("ATTR"), (std::vector<std::string>{" 1 1 1e", " 25 80 1e", " 25 1 1e"}));
  EXPECT_EQ(row(p.dumps[2], 25), "Press any key to continue");
  EXPECT_EQ(row(p.dumps[2], 9), "Sleuthmoor Episode 17: Greyfallow");
}

// USE SHOVEL at 12 draws its text and goes straight on to the next turn.
TEST(GameEnding, UseShovelAtTheNarrowPathNeedsNoKey) {
  const Play p = play(std::string(start_game) + walk("SESSWWSWS") + command("use shovel") + "dump\n" + quit_game);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), 1u);
  expect_turn_screen(p.dumps[0], 12);
}

// Every quit phrase, at every location: END's prompt on the bottom row of
// the screen as it was, then exit code 0 after one key.
TEST(GameEnding, QuitFromEveryLocation) {
  const char* const phrases[] = {"q", "QUIT", "exit", "End"};
  for (int k = 1; k <= 16; ++k) {
    SCOPED_TRACE("location " + std::to_string(k));
    const std::string phrase = phrases[k % 4];
    const Play p = play(std::string(start_game) + "force_room " + std::to_string(k) + "\n" + command("") +
                        "dump\ntype " + phrase + "\nkey enter\nwait_row 25 Press any key to continue\ndump\nwait_key_wait\nkey any\n");
    ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
    ASSERT_EQ(p.dumps.size(), 2u);
    expect_turn_screen(p.dumps[0], k);
    for (int r = 1; r <= 24; ++r)
      if (r != 2 && r != 17 + location_text[k].rows) {
        EXPECT_EQ(p.dumps[1][r - 1], p.dumps[0][r - 1]) << r;
      }
  }
}

}  // namespace

namespace {

std::string clock_text(const Screen& s) { return s[1].substr(31, 11); }

// The clock stands at row 2, columns 32 to 42. Minutes come from the time
// rounded to the second, so just before a whole minute the seconds go
// negative.
TEST(GameCountdown, ClockShowsMinutesAndSecondsLeft) {
  std::string script = start_game;
  const std::string row_2 = "wait_start 2 " + std::string(31, ' ');
  script += "hold\nset_remaining 1799.49\n" + row_2 + "  29:59.490\ndump\n";
  script += "set_remaining 119.7\n" + row_2 + "   2:-0.300\ndump\n";
  script += "release\n" + std::string(quit_game);
  const Play p = play(script);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), 2u);
  EXPECT_EQ(clock_text(p.dumps[0]), "  29:59.490");
  EXPECT_EQ(clock_text(p.dumps[1]), "   2:-0.300");
  expect_turn_screen(p.dumps[1], 1);
}

const char* const time_up_row_1 = "Time has run out.";

void expect_time_out_screen(const Play& p, const Screen& s) {
  expect_prose(s, 1, 3);
  for (int r = 4; r <= 24; ++r) EXPECT_EQ(row(s, r), "") << r;
  EXPECT_EQ(row(s, 25), "Press any key to continue");
  // Still grey on black.
  EXPECT_EQ(p.lines("ATTR"), (std::vector<std::string>{" 1 1 08", " 25 1 08"}));
}

// The last second of the half hour runs out in real time at the prompt.
TEST(GameCountdown, TimeOutEndsTheGameAtThePrompt) {
  std::string script = start_game;
  script += "type lo\nset_remaining 1.5\nwait_start 2 " + std::string(31, ' ') + "   0: 1.\n";
  script += "wait_start 1 " + std::string(time_up_row_1) + "\nwait_row 25 Press any key to continue\n";
  script += "dump\nattr 1 1\nattr 25 1\nwait_key_wait\nkey any\n";
  const Play p = play(script);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), 1u);
  expect_time_out_screen(p, p.dumps[0]);
}

// Time that runs out on a reply screen is noticed at the next prompt, at
// once, before any command can be typed.
TEST(GameCountdown, TimeOutDuringAReplyShowsAtTheNextPrompt) {
  std::string script = start_game;
  script += "type help\nkey enter\nwait_row 15 PRESS ANY KEY...\nadvance 1800\nsleep 300\ndump\n";
  script += "wait_key_wait\nkey any\nwait_start 1 " + std::string(time_up_row_1) + "\nwait_row 25 Press any key to continue\n";
  script += "dump\nattr 1 1\nattr 25 1\nwait_key_wait\nkey any\n";
  const Play p = play(script);
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  ASSERT_EQ(p.dumps.size(), 2u);
  expect_reply(p.dumps[0], help);
  expect_time_out_screen(p, p.dumps[1]);
}

// A subscript error in the compass test is reported at its own line; the
// THEN branch then runs, and play goes on after Yes.
TEST(GameErrors, CompassSubscriptErrorIsReportedAtItsLineAndPlayGoesOn) {
  std::string script = start_game;
  script += "force_room 17\nkey enter\nwait_input\ndump\nforce_room 8\nkey enter\nwait_input\ndump\n";
  script += quit_game;
  const Play p = play(script, {"GF_BOX_ANSWERS=yes,yes,yes,yes"});
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  const std::string box = "Unhandled Error #9|Line: %d (in main module)\\nSubscript out of range\\nContinue?|4100";
  std::vector<std::string> expected;
  for (int line : {71, 73, 75, 78}) {
    char text[160];
    std::snprintf(text, sizeof text, box.c_str(), line);
    expected.push_back(text);
  }
  EXPECT_EQ(p.boxes, expected);
  ASSERT_EQ(p.dumps.size(), 2u);
  const Screen& s = p.dumps[0];
  // Every THEN branch ran; no location matched, so the prompt follows the
  // header directly.
  EXPECT_EQ(row(s, 11), std::string(38, ' ') + "N");
  EXPECT_EQ(s[11], header_row_12(true, true));
  EXPECT_EQ(row(s, 13), std::string(38, ' ') + "S");
  EXPECT_EQ(row(s, 15), "If you are stuck just type HELP.");
  EXPECT_EQ(row(s, 17), ">");
  expect_turn_screen(p.dumps[1], 8);
}

// A hand-over file that is not there is reported before the first line,
// and the game then starts as usual.
TEST(GameErrors, MissingHandOverFileIsReportedAndTheGameStarts) {
  const Play p = play(std::string(start_game) + "dump\n" + quit_game, {"GF_BOX_ANSWERS=yes"},
                      {"--", "x", "(unique-tag:=/@*$+-)chain404.tmp"});
  ASSERT_TRUE(p.ended_cleanly()) << p.child.out;
  EXPECT_EQ(p.boxes, (std::vector<std::string>{
                         "Unhandled Error #53|Line: 0 (in main module)\\nFile not found\\nContinue?|4100"}));
  ASSERT_EQ(p.dumps.size(), 1u);
  expect_turn_screen(p.dumps[0], 1);
}

}  // namespace
