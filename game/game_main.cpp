// Greyfallow: the main program. Each statement carries the number of its
// line in the BASIC listing (1 to 413); timed_input has 416 to 453.
#include <cstdint>

#include "game/game_module.h"
#include "game/listing.h"
#include "runtime/lifecycle/chain_handover.h"
#include "runtime/lifecycle/float_mode.h"
#include "runtime/lifecycle/timing.h"

namespace game {
// The current location, 1 to 16, which is also the subscript into exits_s. Like the other cells
// here it is null until take_module_variables has run. A float holds whole numbers this small
// exactly, so comparing it with a location number loses nothing.
float* room = nullptr;
// Starts at 0 and becomes 1 when TAKE SHOVEL succeeds; no line sets it back during play. It
// selects between the two EXAMINE SHOVEL texts and decides whether location_16 mentions the
// shovel.
float* shovel_carried = nullptr;
float* limit_minutes = nullptr;
float* limit_seconds = nullptr;
float* limit_total = nullptr;
// The timer reading at which the time limit is reached. It is a double because a float near 80000
// can only step by 1/128, which would round a time of day in seconds.
double* deadline = nullptr;
// One text per location, with two uses: LOOK prints it as it stands, and the compass on the main
// screen searches it for direction words. A reworded entry must keep those words whole and in
// capitals.
ArrayDescriptor* exits_s = nullptr;
StringDescriptor* command_s = nullptr;
}  // namespace game

namespace {

// The first entry takes the variable cells; they live for the whole run.
void take_module_variables() {
  using namespace game;
  // One cell stands for all of them, since they are taken together. On a later entry the old cells
  // are kept, and the opening LET lines of the listing give the numbers their starting values
  // again.
  if (room) return;
  room = static_cell<float>();
  shovel_carried = static_cell<float>();
  limit_minutes = static_cell<float>();
  limit_seconds = static_cell<float>();
  limit_total = static_cell<float>();
  deadline = static_cell<double>();
  // Bounds 1 and 16 match the location numbers, so *room is used as the subscript with no offset.
  rt_dim_string_array(&exits_s, 1, 16);
  command_s = rt_string_new(0, false);
}

}  // namespace

// Does nothing before the first entry to game_main, when the cell does not exist yet. The value is
// stored unchecked, so the caller must pass a whole number from 1 to 16 to keep the exits_s
// subscript in range.
void game_force_room_for_tests(float value) {
  if (game::room) *game::room = value;
}

// Gives 0 as long as the cell does not exist, that is before game_main has first been entered.
double game_deadline_for_tests() { return game::deadline ? *game::deadline : 0; }

// The 18 places a RETURN can come back to.
#define RETURN_POINTS                                                                  \
  case 1: goto return_point_1;   case 2: goto return_point_2;                          \
  case 3: goto return_point_3;   case 4: goto return_point_4;                          \
  case 5: goto return_point_5;   case 6: goto return_point_6;                          \
  case 7: goto return_point_7;   case 8: goto return_point_8;                          \
  case 9: goto return_point_9;   case 10: goto return_point_10;                        \
  case 11: goto return_point_11; case 12: goto return_point_12;                        \
  case 13: goto return_point_13; case 14: goto return_point_14;                        \
  case 15: goto return_point_15; case 16: goto return_point_16;                        \
  case 17: goto return_point_17; case 18: goto return_point_18;

// A move: IF room = from THEN room = to: GOTO command_done
#define MOVE(line, from, to)                 \
  IF(line, num_eq(*room, from)) {            \
    LET(line, room, to);                     \
    GOTO(command_done);                      \
  }

// The compass letters: IF INSTR(exits$(room), word) THEN PRINT letter ELSE ...
#define EXITS_HAVE(word) COND_S(rt_instr(0, string_element(exits_s, *room), LIT(word), false))

// The whole listing is one function, with its GOTOs and GOSUBs as jumps between labels; the
// subroutines take no arguments and communicate through the game cells. Do not put a local with an
// initialiser between labels at function level, because C++ rejects a goto that jumps forward past
// one into its scope.
void game_main() {
  using namespace game;
  uint32_t temp_base;

  rt_set_float_precision();
  rt_install_float_signal_handler();
  temp_base = temp_count();
  take_module_variables();
  return_stack_startup();
  rt_chain_handover();
  // A hand-over that failed is reported before the first line runs.
  EVENT_CHECK(0);

  // --- variables, colours, time limit, exit table ---------------------------
  LET(1, room, 1);
  LET(2, shovel_carried, 0);
  COLOR(7, 8, 0);
  CLS(8);
  // Nothing to do at run time, since take_module_variables has already made the cells; the
  // statement stays so that the line keeps its place in the listing.
  STMT(10, (void)0);  // DIM SHARED of the numeric variables
  LET(11, limit_minutes, 30);
  LET(12, limit_seconds, 0);
  // In seconds: 60 * 30 + 0 = 1800.
  LET(13, limit_total, 60.0f * *limit_minutes + *limit_seconds);
  STMT(15, (void)0);  // DIM SHARED exits$(1 TO 16)
  // Entry n describes location n. The table only supplies text; the moves themselves are the MOVE
  // lines in handle_command, so a changed exit has to be edited in both places.
  SSTMT(16, string_element_store(exits_s, 1, LIT("SOUTH")));
  SSTMT(17, string_element_store(exits_s, 2, LIT("NORTH OR EAST")));
  SSTMT(18, string_element_store(exits_s, 3, LIT("WEST OR SOUTH")));
  SSTMT(19, string_element_store(exits_s, 4, LIT("NORTH OR SOUTH")));
  SSTMT(20, string_element_store(exits_s, 5, LIT("NORTH OR WEST")));
  SSTMT(21, string_element_store(exits_s, 6, LIT("EAST OR WEST")));
  SSTMT(22, string_element_store(exits_s, 7, LIT("EAST OR SOUTH")));
  SSTMT(23, string_element_store(exits_s, 8, LIT("NORTH, SOUTH, EAST, OR WEST")));
  SSTMT(24, string_element_store(exits_s, 9, LIT("WEST OR SOUTH")));
  SSTMT(25, string_element_store(exits_s, 10, LIT("NORTH OR SOUTH")));
  SSTMT(26, string_element_store(exits_s, 11, LIT("NORTH")));
  SSTMT(27, string_element_store(exits_s, 12, LIT("NORTH OR SOUTH")));
  SSTMT(28, string_element_store(exits_s, 13, LIT("EAST OR SOUTH")));
  SSTMT(29, string_element_store(exits_s, 14, LIT("EAST")));
  SSTMT(30, string_element_store(exits_s, 15, LIT("EAST OR WEST")));
  SSTMT(31, string_element_store(exits_s, 16, LIT("NORTH OR WEST")));

  // --- introduction -----------------------------------------------------------
  PRINT_EMPTY(33);
  PRINT_EMPTY(34);
  PRINT(35, "Almost a week has passed, and you still cannot put a name to the man");
  PRINT(36, "who called himself Officer Walton. No precinct has ever heard of him.");
  PRINT(37, "Then a bank across the street from a small city park sends over its");
  PRINT(38, "security footage. A man in a patrolman's blues, with Walton's height");
  PRINT(39, "and Walton's walk, strolls in through the park gates in broad daylight.");
  PRINT(40, "Within seconds he is gone, as if the gravel had swallowed him whole.");
  PRINT(41, "How does a man dressed as a police officer vanish from a public park");
  PRINT(42, "in the middle of the afternoon? You mean to find out.");
  PRINT_EMPTY(43);
  PRINT(44, "You leave Jesse and the Chief at the station, knowing they will follow.");
  PRINT(45, "You have to close this case before anyone else becomes a victim.");
  PRINT_EMPTY(46);
  PRINT(47, "Press any key to Continue...");
  // The pair of loops first waits until no key is left, then waits for a new one. Without the
  // first, a key typed ahead would dismiss the text before it could be read.
  DO_LOOP_UNTIL_NO_KEY(48);
  DO_LOOP_UNTIL_KEY(49);
  CLS(50);
  PRINT_EMPTY(52);
  PRINT_EMPTY(53);
  DO_LOOP_UNTIL_KEY(54);
  // Set after the key waits above, so time spent on the introduction does not count. With a timer
  // reading of 36000 the deadline is 1800 + 36000 = 37800.
  LET(55, deadline, static_cast<double>(*limit_total) + rt_timer(0.001, true));

  // --- main loop ----------------------------------------------------------------
  LABEL(58, main_loop);
  // Each pass redraws everything, which also wipes whatever the last command printed. That is why
  // screens such as HELP and LOOK wait for a key before they return here.
  CLS(59);
  PRINT_EMPTY(60);
  PRINT_EMPTY(61);
  PRINT_EMPTY(62);
  PRINT(63, "                       ________________________________                        ");
  PRINT(64, "                      /Sleuthmoor                      \\                     ");
  PRINT(65, "                      /Written by: Penwright           \\                        ");
  PRINT(66, "                      /________________________________\\                    ");
  PRINT(67, "                                                                            ");
  PRINT(68, "                                 Episode Seventeen:");
  PRINT(69, "                              Greyfallow");
  // 38 blanks put the N in column 39. The row for S starts with the same 38, so the two letters
  // stand in one column; change both together.
  PRINT_VALUE_SEMI(70, rt_space(38));
  // INSTR gives a non-zero position when the word occurs. Location 1, "SOUTH", lights only S,
  // while location 8, "NORTH, SOUTH, EAST, OR WEST", lights all four letters.
  IF(71, EXITS_HAVE("NORTH")) {
    PRINT(71, "N");
  } else {
    // The blanks before this left the cursor in mid-row, so the row has to be ended even when
    // there is no letter to show.
    PRINT_EMPTY(71);
  }
  PRINT_SEMI(72, "*---------------------------------* ");
  IF(73, EXITS_HAVE("WEST")) {
    PRINT_SEMI(73, "W");
  } else {
    // A blank takes the place of the missing letter, so the plus sign and the right-hand rule do
    // not shift from one location to the next.
    PRINT_SEMI(73, " ");
  }
  PRINT_SEMI(74, " + ");
  IF(75, EXITS_HAVE("EAST")) {
    PRINT_SEMI(75, "E");
  } else {
    PRINT_SEMI(75, " ");
  }
  PRINT(76, " *------------------------------------*");
  PRINT_VALUE_SEMI(77, rt_space(38));
  IF(78, EXITS_HAVE("SOUTH")) {
    PRINT(78, "S");
  } else {
    PRINT_EMPTY(78);
  }
  PRINT_EMPTY(79);
  PRINT(80, "If you are stuck just type HELP.");
  PRINT_EMPTY(81);
  // The second argument is the return point, the number RETURN uses to find its way back through
  // RETURN_POINTS. Each GOSUB needs a number of its own; a new one needs a new case there as well.
  GOSUB(82, 1, show_location);
  // Reads and carries out one command. Any change of room shows on the next pass, when the loop
  // draws the compass and the location text again.
  GOSUB(83, 2, handle_command);
  GOTO(main_loop);

  // --- show_location: the text of the current location ---------------------------
  LABEL(86, show_location);
  // Location n returns to point n + 2, so location 5 comes back to point 7. Control then goes on
  // through the remaining tests, but the location texts leave room unchanged, so no second one is
  // printed.
  IF(87, num_eq(*room, 1)) { GOSUB(87, 3, location_1); }
  IF(88, num_eq(*room, 2)) { GOSUB(88, 4, location_2); }
  IF(89, num_eq(*room, 3)) { GOSUB(89, 5, location_3); }
  IF(90, num_eq(*room, 4)) { GOSUB(90, 6, location_4); }
  IF(91, num_eq(*room, 5)) { GOSUB(91, 7, location_5); }
  IF(92, num_eq(*room, 6)) { GOSUB(92, 8, location_6); }
  IF(93, num_eq(*room, 7)) { GOSUB(93, 9, location_7); }
  IF(94, num_eq(*room, 8)) { GOSUB(94, 10, location_8); }
  IF(95, num_eq(*room, 9)) { GOSUB(95, 11, location_9); }
  IF(96, num_eq(*room, 10)) { GOSUB(96, 12, location_10); }
  IF(97, num_eq(*room, 11)) { GOSUB(97, 13, location_11); }
  IF(98, num_eq(*room, 12)) { GOSUB(98, 14, location_12); }
  IF(99, num_eq(*room, 13)) { GOSUB(99, 15, location_13); }
  IF(100, num_eq(*room, 14)) { GOSUB(100, 16, location_14); }
  IF(101, num_eq(*room, 15)) { GOSUB(101, 17, location_15); }
  IF(102, num_eq(*room, 16)) { GOSUB(102, 18, location_16); }
  RETURN(104);

  // --- handle_command: read one command and act on it ------------------------------
  LABEL(106, handle_command);
  PRINT_SEMI(107, "> ");
  LET_S(108, command_s, timed_input());
  // Brings the input to the form the comparisons below expect: "  go north " becomes "GO NORTH".
  // Blanks between words are kept, so "GO  NORTH" with two of them matches nothing.
  LET_S(109, command_s, rt_ltrim(rt_rtrim(rt_ucase(command_s))));

  // The | operator evaluates every comparison, with no short circuit as || would have, so all of
  // them run whichever one matches.
  IF(110, COND_S(STR_EQ(command_s, "END") | STR_EQ(command_s, "QUIT") | STR_EQ(command_s, "EXIT") |
                 STR_EQ(command_s, "Q"))) {
    END_(111);
  }

  // After the key wait this falls through to the later tests. They compare the same unchanged
  // command_s with other words, so none of them matches and control arrives at command_done.
  IF(113, COND_S(STR_EQ(command_s, "HELP") | STR_EQ(command_s, "H"))) {
    CLS(114);
    PRINT(115, "HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME...");
    PRINT_EMPTY(116);
    PRINT(117, "LOOK                         - CHECK FOR AVAILABLE EXITS");
    PRINT(118, "NORTH, EAST ,SOUTH, AND WEST - MOVE TO AN AVAILABLE LOCATION");
    PRINT(119, "EXAMINE (OBJECT)             - EXAMINE AN OBJECT");
    PRINT(120, "USE (OBJECT)                 - USE AN OBJECT");
    PRINT(121, "READ (OBJECT)                - READ AN OBJECT");
    PRINT(122, "TAKE (OBJECT)                - TAKE OR MOVE AN OBJECT");
    PRINT(123, "TALK                         - TALK TO SOMEONE");
    PRINT(124, "PRESENT EVIDENCE             - WHEN YOU THINK YOU'VE SOLVED THE CASE");
    PRINT(125, "INVENTORY                    - VIEW YOUR INVENTORY");
    PRINT(126, "HELP                         - VIEW THIS SCREEN");
    PRINT(127, "END                          - END GAME");
    PRINT_EMPTY(128);
    PRINT(129, "PRESS ANY KEY...");
    DO_LOOP_UNTIL_NO_KEY(130);
    DO_LOOP_UNTIL_KEY(131);
  }

  IF(133, COND_S(STR_EQ(command_s, "LOOK AROUND") | STR_EQ(command_s, "LOOK") | STR_EQ(command_s, "L"))) {
    CLS(134);
    PRINT_VALUE(135, string_element(exits_s, *room));
    PRINT_EMPTY(136);
    PRINT(137, "PRESS ANY KEY...");
    DO_LOOP_UNTIL_NO_KEY(138);
    DO_LOOP_UNTIL_KEY(139);
  }

  IF(141, COND_S(STR_EQ(command_s, "INVENTORY") | STR_EQ(command_s, "INV") | STR_EQ(command_s, "ITEMS") |
                 STR_EQ(command_s, "I"))) {
    CLS(142);
    PRINT(143, "INVENTORY...");
    PRINT_EMPTY(144);
    IF(145, num_eq(*shovel_carried, 1)) { PRINT(145, "A groundkeepers shovel."); }
    PRINT_EMPTY(146);
    PRINT(147, "PRESS ANY KEY...");
    DO_LOOP_UNTIL_NO_KEY(148);
    DO_LOOP_UNTIL_KEY(149);
  }

  // Each MOVE jumps to command_done once it has matched, and the order of the lines relies on
  // that. From location 5 the second line gives 4; without the jump the third would carry on from
  // 4 to 3.
  IF(151, COND_S(STR_EQ(command_s, "GO NORTH") | STR_EQ(command_s, "NORTH") | STR_EQ(command_s, "N"))) {
    MOVE(152, 2, 1);
    MOVE(153, 5, 4);
    MOVE(154, 4, 3);
    MOVE(155, 11, 8);
    MOVE(156, 8, 7);
    MOVE(157, 12, 13);
    MOVE(158, 16, 10);
    MOVE(159, 10, 9);
  }

  // The same chain would form here without the jump: from 7 to 6 and at once from 6 to 5, or from
  // 14 through 15 to 16.
  IF(161, COND_S(STR_EQ(command_s, "GO EAST") | STR_EQ(command_s, "EAST") | STR_EQ(command_s, "E"))) {
    MOVE(162, 2, 3);
    MOVE(163, 7, 6);
    MOVE(164, 6, 5);
    MOVE(165, 13, 8);
    MOVE(166, 8, 9);
    MOVE(167, 14, 15);
    MOVE(168, 15, 16);
  }

  // A location with no line in the list keeps its number: control runs past all the MOVEs and the
  // later command tests, and the same screen is drawn again.
  IF(170, COND_S(STR_EQ(command_s, "GO SOUTH") | STR_EQ(command_s, "SOUTH") | STR_EQ(command_s, "S"))) {
    MOVE(171, 1, 2);
    MOVE(172, 3, 4);
    MOVE(173, 4, 5);
    MOVE(174, 7, 8);
    MOVE(175, 8, 11);
    MOVE(176, 13, 12);
    MOVE(177, 9, 10);
    MOVE(178, 10, 16);
  }

  // From 16 this stops at 15 because of the jump; the next line would otherwise take 15 on to 14.
  IF(180, COND_S(STR_EQ(command_s, "GO WEST") | STR_EQ(command_s, "WEST") | STR_EQ(command_s, "W"))) {
    MOVE(181, 3, 2);
    MOVE(182, 5, 6);
    MOVE(183, 6, 7);
    MOVE(184, 9, 8);
    MOVE(185, 8, 13);
    MOVE(186, 16, 15);
    MOVE(187, 15, 14);
  }

  // A carried shovel can be examined in any location. The & operator evaluates both sides, as |
  // does above.
  IF(191, COND_S(STR_EQ(command_s, "EXAMINE SHOVEL")) & num_eq(*shovel_carried, 1)) {
    CLS(192);
    PRINT(193, "An old, worn-out groundskeeper's shovel. The blade is chipped from");
    PRINT(194, "years of spreading dirt and rocks along the paths of the park.");
    DO_LOOP_UNTIL_NO_KEY(195);
    DO_LOOP_UNTIL_KEY(196);
  }

  // The uncarried case holds only in location 16, where the shovel stands. As shovel_carried is 0
  // here and 1 in the test above, one command cannot show both texts.
  IF(198, COND_S(STR_EQ(command_s, "EXAMINE SHOVEL")) & num_eq(*shovel_carried, 0) & num_eq(*room, 16)) {
    CLS(199);
    PRINT(200, "A shovel the groundskeepers use to keep the park in top shape.");
    DO_LOOP_UNTIL_NO_KEY(201);
    DO_LOOP_UNTIL_KEY(202);
  }

  // Requiring 0 makes this work once. From then on the inventory lists the shovel and location_16
  // leaves out its line about it.
  IF(204, COND_S(STR_EQ(command_s, "TAKE SHOVEL")) & num_eq(*shovel_carried, 0) & num_eq(*room, 16)) {
    LET(205, shovel_carried, 1);
    PRINT(206, "You have taken the Shovel.");
  }

  // People are tied to a location by its number: LISA to 4, BEN to 7, PAUL to 16. Moving one means
  // changing these tests together with the matching location text.
  IF(210, COND_S(STR_EQ(command_s, "EXAMINE LISA")) & num_eq(*room, 4)) {
    CLS(211);
    PRINT(212, "A young woman out for her run, in good shoes, a sweatband and a");
    PRINT(213, "tracksuit that has clearly seen a lot of miles.");
    PRINT_EMPTY(214);
    // The lines in capitals are commands to type. They must agree letter for letter with the
    // strings tested below, or the player is shown a phrase that gets no answer.
    PRINT(215, "TALK TO LISA");
    PRINT(216, "DID YOU SEE A COP RECENTLY");
    DO_LOOP_UNTIL_NO_KEY(217);
    DO_LOOP_UNTIL_KEY(218);
  }

  IF(220, COND_S(STR_EQ(command_s, "TALK TO LISA")) & num_eq(*room, 4)) {
    CLS(221);
    PRINT(222, "May I help you?");
    DO_LOOP_UNTIL_NO_KEY(223);
    DO_LOOP_UNTIL_KEY(224);
  }

  // The whole phrase is compared, so a question mark typed at the end makes it fail to match.
  IF(226, COND_S(STR_EQ(command_s, "DID YOU SEE A COP RECENTLY")) & num_eq(*room, 4)) {
    CLS(227);
    PRINT(228, "Yeah, a few minutes ago. He seems like he was in a hurry.");
    DO_LOOP_UNTIL_NO_KEY(229);
    DO_LOOP_UNTIL_KEY(230);
  }

  IF(233, COND_S(STR_EQ(command_s, "EXAMINE BEN")) & num_eq(*room, 7)) {
    CLS(234);
    PRINT(235, "An older gentleman in a cardigan, settled on a park bench, watching");
    PRINT(236, "the world go by as if he had bought a ticket for it.");
    PRINT_EMPTY(237);
    PRINT(238, "TALK TO BEN");
    PRINT(239, "HAVE YOU SEEN A COP AROUND HERE");
    PRINT(240, "WHICH DIRECTION WAS HE HEADING IN");
    DO_LOOP_UNTIL_NO_KEY(241);
    DO_LOOP_UNTIL_KEY(242);
  }

  IF(244, COND_S(STR_EQ(command_s, "TALK TO BEN")) & num_eq(*room, 7)) {
    CLS(245);
    PRINT(246, "Howdy Detective, what can I do you for?");
    DO_LOOP_UNTIL_NO_KEY(247);
    DO_LOOP_UNTIL_KEY(248);
  }

  IF(250, COND_S(STR_EQ(command_s, "HAVE YOU SEEN A COP AROUND HERE")) & num_eq(*room, 7)) {
    CLS(251);
    PRINT(252, "Sure did. He ran past here a little while ago, off towards the trees.");
    PRINT(253, "Looked mighty determined about it, too. I figured he was answering");
    PRINT(254, "a call of some kind.");
    DO_LOOP_UNTIL_NO_KEY(255);
    DO_LOOP_UNTIL_KEY(256);
  }

  IF(258, COND_S(STR_EQ(command_s, "WHICH DIRECTION WAS HE HEADING IN")) & num_eq(*room, 7)) {
    CLS(259);
    PRINT(260, "South I'd say.");
    DO_LOOP_UNTIL_NO_KEY(261);
    DO_LOOP_UNTIL_KEY(262);
  }

  IF(265, COND_S(STR_EQ(command_s, "EXAMINE PAUL")) & num_eq(*room, 16)) {
    CLS(266);
    PRINT(267, "A young art student with a sketch pad on his knee, working a pencil");
    PRINT(268, "over a drawing of the trees and the path. Now and then he squints at");
    PRINT(269, "the scenery, then bends back over his page.");
    PRINT_EMPTY(270);
    PRINT(271, "TALK TO PAUL");
    PRINT(272, "THANKS FOR YOUR TIME");
    DO_LOOP_UNTIL_NO_KEY(273);
    DO_LOOP_UNTIL_KEY(274);
  }

  IF(276, COND_S(STR_EQ(command_s, "TALK TO PAUL")) & num_eq(*room, 16)) {
    CLS(277);
    PRINT(278, "Sorry, I've had my nose in this sketch all afternoon.");
    PRINT(279, "I'm afraid I haven't noticed a thing.");
    DO_LOOP_UNTIL_NO_KEY(280);
    DO_LOOP_UNTIL_KEY(281);
  }

  IF(283, COND_S(STR_EQ(command_s, "THANKS FOR YOUR TIME")) & num_eq(*room, 16)) {
    CLS(284);
    PRINT(285, "Don't mention it.");
    DO_LOOP_UNTIL_NO_KEY(286);
    DO_LOOP_UNTIL_KEY(287);
  }

  IF(290, COND_S(STR_EQ(command_s, "USE SHOVEL")) & num_eq(*room, 12)) {
    CLS(291);
    PRINT(292, "You drive the blade into the path. A few inches of dirt come away, and");
    PRINT(293, "the shovel rings against metal: what looks like a hatch lies beneath.");
  }

  // Leaves handle_command by GOTO, so return point 2 is still pending. That has no effect, as the
  // ending finishes in END and never executes a RETURN.
  IF(296, COND_S(STR_EQ(command_s, "OPEN HATCH")) & num_eq(*room, 12)) {
    GOTO(episode_end);
  }

  // Where a successful MOVE lands and where all other commands fall through, including ones that
  // were not recognised, which therefore get no message.
  LABEL(299, command_done);
  RETURN(300);

  // --- the locations ------------------------------------------------------------------
  LABEL(302, location_1);
  PRINT(303, "You stand at the entranceway of the park. Behind you the traffic crawls,");
  PRINT(304, "and the stink of exhaust and the blare of horns follow you past the");
  PRINT(305, "gates. So much for a park being a place to get away from the city.");
  RETURN(306);

  // The location texts follow one another in the function, so the RETURN closing each of them is
  // what keeps control from running on into the next one's text.
  LABEL(308, location_2);
  PRINT(309, "A paved path winds between flower beds so freshly kept that the");
  PRINT(310, "landscaping looks almost new. The mulch still smells of the bag.");
  RETURN(311);

  LABEL(313, location_3);
  PRINT(314, "Thick bushes crowd both sides of the path. Somewhere far off, children");
  PRINT(315, "are laughing and small dogs are barking.");
  RETURN(316);

  // The name in capitals tells the player which word the EXAMINE and TALK TO commands take here.
  LABEL(318, location_4);
  PRINT(319, "You come upon LISA, a young jogger fitting in some exercise before the");
  PRINT(320, "rest of her day catches up with her. As she stretches, clouds move in");
  PRINT(321, "overhead and cast a shadow across the path.");
  RETURN(322);

  LABEL(324, location_5);
  PRINT(325, "The path narrows where it skirts a small pond. A few ducks paddle about,");
  PRINT(326, "watching you in case you brought bread. You did not.");
  RETURN(327);

  LABEL(329, location_6);
  PRINT(330, "Far down the path you see him: Officer Walton, wandering along as if he");
  PRINT(331, "had all the time in the world. You feel a slight pain in your stomach.");
  RETURN(332);

  LABEL(334, location_7);
  PRINT(335, "You quicken your pace, but he slips out of sight behind some brush.");
  PRINT(336, "Better to keep your distance than to be spotted. On a bench nearby an");
  PRINT(337, "older man, BEN, looks up from his newspaper and gives you a nod.");
  RETURN(338);

  LABEL(340, location_8);
  PRINT(341, "You reach the top of a small hill that overlooks the whole park. Below,");
  PRINT(342, "between the trees, you spot the man you have been following.");
  RETURN(343);

  LABEL(345, location_9);
  PRINT(346, "The path takes a sharp turn, and you find yourself completely alone.");
  RETURN(347);

  LABEL(349, location_10);
  PRINT(350, "An empty lawn stretches out before you. Not a child, not a dog, not a");
  PRINT(351, "soul, on a sunny Sunday afternoon. That alone should worry you.");
  RETURN(352);

  LABEL(354, location_11);
  PRINT(355, "A small wooden dock juts out into the middle of a pond. The boards");
  PRINT(356, "creak under your shoes, and the smell of stale water rises from below.");
  PRINT(357, "For a moment you think of summers long ago, when a dock like this was");
  PRINT(358, "all you ever needed. You shake the thought off.");
  RETURN(359);

  LABEL(361, location_12);
  PRINT(362, "The path grows narrow here, and a cool breeze moves through the trees.");
  PRINT(363, "You look up and down the path and wonder where he could have gone.");
  RETURN(364);

  LABEL(366, location_13);
  PRINT(367, "You creep along the path, keeping to the shadows and stepping softly,");
  PRINT(368, "careful not to be discovered.");
  RETURN(369);

  LABEL(371, location_14);
  PRINT(372, "A large cast-iron fence stands between the park and the street. Beyond");
  PRINT(373, "its bars you hear sirens wailing and people shouting, but from here you");
  PRINT(374, "cannot see what about.");
  RETURN(375);

  LABEL(377, location_15);
  PRINT(378, "Footprints are pressed into freshly spread black earth along the path.");
  PRINT(379, "You follow them a few hundred yards, and then they simply vanish.");
  RETURN(380);

  LABEL(382, location_16);
  PRINT(383, "A young man named PAUL sits on an overturned crate, sketching away. He");
  PRINT(384, "has not noticed you, or he is very good at pretending he has not.");
  PRINT_EMPTY(385);
  // Shown only while the shovel is still here, so the text agrees with what TAKE SHOVEL has done.
  IF(386, num_eq(*shovel_carried, 0)) {
    PRINT(386, "You see a Groundskeepers SHOVEL sticking up in a pile of fresh earth.");
  }
  RETURN(387);

  // --- the episode ending --------------------------------------------------------------
  LABEL(398, episode_end);
  // The colours come before the CLS, so that the clear paints the whole screen in the new
  // background and not just the cells printed afterwards.
  COLOR(399, 14, 1);
  CLS(400);
  PRINT(401, "You wake up to find Jesse and the Police Chief at your bedside. You feel");
  PRINT(402, "a deep remorse, for now you know what became of Lori and Will. But the");
  PRINT(403, "powerful people who follow the cult behind these crimes will fall, every");
  PRINT(404, "one of them, because you will bring them to justice. By any means it");
  PRINT(405, "takes.");
  PRINT_EMPTY(406);
  PRINT(407, "Stay Tuned...for another thrilling case of...");
  PRINT_EMPTY(408);
  PRINT(409, "Sleuthmoor Episode 17: Greyfallow");
  PRINT_EMPTY(410);
  // Waits for a fresh key, so the closing text stays up until the player dismisses it and is not
  // cut short by keys left from typing OPEN HATCH.
  DO_LOOP_UNTIL_NO_KEY(411);
  DO_LOOP_UNTIL_KEY(412);
  END_(413);

  // The end of the main module; nothing in play reaches it.
  rt_end();
}
