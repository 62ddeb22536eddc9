// The screen's rows as a listener hears them: compasses as exits, frames
// left out, words and their own punctuation kept.
#include "frontends/transcript/spoken_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string arm_left = "*---------------------------------*";
const std::string arm_right = "*------------------------------------*";

// The compass as the game draws it: N above the "+", W and E beside it,
// S below it.
std::vector<std::string> compass(bool n, bool w, bool e, bool s) {
  const std::string above = n ? std::string(38, ' ') + "N" : "";
  const std::string middle = arm_left + " " + (w ? "W" : " ") + " + " + (e ? "E" : " ") + " " + arm_right;
  const std::string below = s ? std::string(38, ' ') + "S" : "";
  return {above, middle, below};
}

TEST(SpokenText, EveryCompassShapeOfTheGameIsItsExits) {
  const struct {
    bool n, w, e, s;
    const char* said;
  } cases[] = {
      {false, false, false, true, "Exits: south."},          // the entranceway
      {true, false, true, false, "Exits: north, east."},     // the flower beds
      {false, true, false, true, "Exits: west, south."},
      {true, false, false, true, "Exits: north, south."},
      {true, true, false, false, "Exits: north, west."},
      {false, true, true, false, "Exits: west, east."},
      {false, false, true, true, "Exits: east, south."},
      {true, true, true, true, "Exits: north, west, east, south."},  // the hill
      {true, false, false, false, "Exits: north."},
      {false, false, true, false, "Exits: east."},
      {false, false, false, false, "Exits: none."},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> rows = compass(c.n, c.w, c.e, c.s);
    SCOPED_TRACE(rows[1]);
    CompassExits exits;
    ASSERT_TRUE(read_compass(rows, 1, exits));
    EXPECT_EQ(exits_line(exits), c.said);
    // Given whole or only in part, it is said once.
    EXPECT_EQ(spoken_lines(rows, {true, true, true}), std::string(c.said) + "\n");
    EXPECT_EQ(spoken_lines(rows, {false, true, false}), std::string(c.said) + "\n");
  }
}

TEST(SpokenText, OnlyTheCompassRowWithItsLettersInLineIsACompass) {
  std::vector<std::string> rows = compass(true, false, false, true);
  rows[0] = "N" + std::string(40, ' ') + "x";  // an N that is not above the "+"
  CompassExits exits;
  ASSERT_TRUE(read_compass(rows, 1, exits));
  EXPECT_FALSE(exits.north);
  EXPECT_TRUE(exits.south);
  for (const std::string& row : {std::string("*---*"), std::string("* + *"), std::string("*--* X + *--*"),
                                 std::string("1 + 2"), arm_left + " + " + arm_right + " and more"}) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(read_compass({row}, 0, exits));
  }
}

TEST(SpokenText, FramesAreLeftOutAndTheirWordsStay) {
  const struct {
    const char* row;
    const char* words;
  } cases[] = {
      // The title box.
      {"                       ________________________________", ""},
      {"                      /Sleuthmoor                      \\", "Sleuthmoor"},
      {"                      /Written by: Penwright           \\", "Written by: Penwright"},
      {"                      /________________________________\\", ""},
      {"                                 Episode Seventeen:", "Episode Seventeen:"},
      // Text with punctuation of its own.
      {"Press any key to Continue...", "Press any key to Continue..."},
      {"NORTH, EAST ,SOUTH, AND WEST - MOVE TO AN AVAILABLE LOCATION",
       "NORTH, EAST ,SOUTH, AND WEST - MOVE TO AN AVAILABLE LOCATION"},
      {"Stay Tuned...for another thrilling case of...", "Stay Tuned...for another thrilling case of..."},
      // Rows that only look like a frame: a frame character on one side, or
      // a single dash or underscore.
      {"/quit ends the game", "/quit ends the game"},
      {"-5 degrees - cold", "-5 degrees - cold"},
      {"and/or * footnote", "and/or * footnote"},
      {"snake_case", "snake_case"},
      // Frames of every kind, box-drawing characters of the code page too.
      {"*** WARNING ***", "WARNING"},
      {"| A | B |", "A | B"},
      {"-- more --", "more"},
      {"\u2554\u2550\u2550\u2557", ""},
      {"\u2551 Inside a double box \u2551", "Inside a double box"},
      {"\u2591\u2592\u2593", ""},
      {"==== a rule of equals signs ====", "==== a rule of equals signs ===="},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(words_of_row(c.row), c.words) << c.row;
}

// The first park screen, from the title box to the location's text, as the
// game draws it.
TEST(SpokenText, TheFirstParkScreenIsWordsWithTheirBreaks) {
  std::vector<std::string> rows = {
      "",
      "",
      "                       ________________________________",
      "                      /Sleuthmoor                      \\",
      "                      /Written by: Penwright           \\",
      "                      /________________________________\\",
      "",
      "                                 Episode Seventeen:",
      "                              Greyfallow",
  };
  for (const std::string& row : compass(false, false, false, true)) rows.push_back(row);
  for (const char* row : {"", "If you are stuck just type HELP.", "",
                          "You stand at the entranceway of the park. Behind you the traffic crawls,"})
    rows.emplace_back(row);
  std::vector<bool> chosen(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) chosen[r] = !rows[r].empty();
  EXPECT_EQ(spoken_lines(rows, chosen),
            "Sleuthmoor\n"
            "Written by: Penwright\n"
            "\n"
            "Episode Seventeen:\n"
            "Greyfallow\n"
            "Exits: south.\n"
            "\n"
            "If you are stuck just type HELP.\n"
            "\n"
            "You stand at the entranceway of the park. Behind you the traffic crawls,\n");
}

TEST(SpokenText, AKeyWaitIsAskedForByItsLastLine) {
  EXPECT_TRUE(asks_for_a_key("SOUTH\n\nPRESS ANY KEY...\n"));
  EXPECT_TRUE(asks_for_a_key("Press any key to continue\n"));
  EXPECT_FALSE(asks_for_a_key(""));
  EXPECT_FALSE(asks_for_a_key("Press any key to Continue...\nSleuthmoor Episode 17: Greyfallow\n"));
}

}  // namespace
