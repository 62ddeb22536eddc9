// Key presses and releases: what reaches the key buffer, the key-event
// queue, the scan-code queue and the flag bytes.
#include <string>

#include "keyboard_fixture.h"

namespace keyboard_tests {
namespace {

using KeyIntakeTest = KeyboardTest;

// One key press and what each queue must hold after it. An empty buffer or scans list means that
// nothing may arrive there, whereas an event is expected in each row.
struct DownCase {
  std::string name;
  std::vector<int32_t> held;  // modifiers already down (set directly, no intake)
  int32_t code;
  std::vector<Pair> buffer;
  std::vector<int> scans;
  int32_t event;
};

// Written out here rather than taken from the runtime's table.
constexpr int letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Setting bit 0x20 folds capitals onto small letters: 'C' is 67, becomes 99, and index 2 gives 46.
// Only letters may be passed, since a digit would index outside the table.
int translation_scan(int letter) { return letter_scan[(letter | 0x20) - 'a']; }

// One side stands for each modifier: left for Shift and Alt, but right for Ctrl.
constexpr int32_t shift = key::shift_left;
constexpr int32_t ctrl = key::ctrl_right;
constexpr int32_t alt = key::alt_left;

// The buffer holds the key as the modifiers translate it, while the event keeps the code that was
// passed in: Ctrl+a buffers character 1 but reports 97. The scan-code queue is separate again, so
// Alt+= buffers 0x83 and still sends the plain make code 13.
TEST_F(KeyIntakeTest, KeyDownByModifier) {
  // Codes above 255 carry the scan code in their high byte, so key::f1 + 0x400 is F5: 59 + 4 gives
  // make code 63.
  const DownCase cases[] = {
      {"a", {}, 'a', {{97, 30}}, {30}, 97},
      {"Shift+A", {shift}, 'A', {{65, 30}}, {30}, 65},
      {"Ctrl+a", {ctrl}, 'a', {{1, 30}}, {30}, 97},
      {"Ctrl+Shift+A", {ctrl, shift}, 'A', {{1, 30}}, {30}, 65},
      {"Alt+a", {alt}, 'a', {{0, 30}}, {30}, 97},
      {"Alt wins over Ctrl", {ctrl, alt}, 'z', {{0, 44}}, {44}, 'z'},
      {"Ctrl+2", {ctrl}, '2', {{0, 3}}, {3}, '2'},
      {"Ctrl+6", {ctrl}, '6', {{30, 7}}, {7}, '6'},
      {"Ctrl+1 queues nothing", {ctrl}, '1', {}, {2}, '1'},
      {"Shift+1 as !", {shift}, '!', {{'!', 2}}, {2}, '!'},
      {"Ctrl+[", {ctrl}, '[', {{27, 26}}, {26}, '['},
      {"Alt+=", {alt}, '=', {{0, 0x83}}, {13}, '='},
      {"Ctrl+backslash", {ctrl}, '\\', {{28, 43}}, {43}, '\\'},
      {"Enter", {}, 13, {{13, 28}}, {28}, 13},
      {"Ctrl+Enter", {ctrl}, 13, {{10, 28}}, {28}, 13},
      {"Tab", {}, 9, {{9, 15}}, {15}, 9},
      {"Shift+Tab", {shift}, 9, {{0, 15}}, {15}, 9},
      {"Ctrl+Tab", {ctrl}, 9, {{0, 0x94}}, {15}, 9},
      {"Alt+Tab", {alt}, 9, {}, {15}, 9},
      {"Backspace", {}, 8, {{8, 14}}, {14}, 8},
      {"Ctrl+Backspace", {ctrl}, 8, {{127, 14}}, {14}, 8},
      {"Alt+Backspace", {alt}, 8, {{0, 0x0E}}, {14}, 8},
      {"Esc", {}, 27, {{27, 1}}, {1}, 27},
      {"Space with Alt", {alt}, 32, {}, {57}, 32},
      {"untranslated control character", {ctrl}, 1, {{1, 0}}, {}, 1},
      {"code-page character", {}, 200, {{200, 0}}, {}, 200},
      {"NUL", {}, 0, {{0, 0}}, {}, key::nul_character},
      {"Delete", {}, key::del, {{0, 83}}, {83}, key::del},
      {"Ctrl+Delete", {ctrl}, key::del, {{0, 0x93}}, {83}, key::del},
      {"F1", {}, key::f1, {{0, 0x3B}}, {59}, key::f1},
      {"Shift+F1", {shift}, key::f1, {{0, 0x54}}, {59}, key::f1},
      {"Ctrl+F5", {ctrl}, key::f1 + 0x400, {{0, 0x62}}, {63}, key::f1 + 0x400},
      {"Alt+F10", {alt}, key::f10, {{0, 0x71}}, {68}, key::f10},
      {"F11", {}, key::f11, {{0, 0x85}}, {87}, key::f11},
      {"Shift+F11", {shift}, key::f11, {{0, 0x85}}, {87}, key::f11},
      {"Alt+F12", {alt}, key::f12, {{0, 0x8C}}, {88}, key::f12},
      {"Up", {}, key::up, {{0, 72}}, {72}, key::up},
      {"Ctrl+Up", {ctrl}, key::up, {{0, 0x8D}}, {72}, key::up},
      {"Alt+Page Down", {alt}, key::page_down, {{0, 0xA1}}, {81}, key::page_down},
      {"extended code without a row", {}, 0x4500, {{0, 0x45}}, {}, 0x4500},
  };
  for (const DownCase& c : cases) {
    // No row releases its key or its modifiers, so each must start from a reset or the next row
    // would be translated with the wrong modifiers.
    reset_keyboard();
    for (int32_t m : c.held) keys_down_add(m);
    key_down(c.code);
    EXPECT_EQ(take_buffer(), c.buffer) << c.name;
    EXPECT_EQ(take_scan_codes(), c.scans) << c.name;
    // Exactly one event may be there, which works because the modifiers were listed without
    // passing through intake.
    EXPECT_EQ(take_events(), std::vector<int32_t>{c.event}) << c.name;
    // A code of 0 is listed and reported as key::nul_character, because 0 is what rt_key_event
    // returns when no event is waiting.
    EXPECT_TRUE(key_is_down(c.code == 0 ? key::nul_character : c.code)) << c.name;
    // The wake flag is expected even where the buffer stays empty, as with Alt+Tab.
    EXPECT_EQ(shared_flags.wake_flag.load(), 1) << c.name;
  }
}

struct UpCase {
  std::string name;
  int32_t code;
  std::vector<int> scans;
  int32_t event;
};

// A break code is the make code plus 128: 'a' gives 30 + 128 = 158 and F11 gives 87 + 128 = 215.
// Keys with no make code, such as character 200, send only the negative event.
TEST_F(KeyIntakeTest, KeyUpGivesNegativeEventAndBreakCode) {
  const UpCase cases[] = {
      {"a", 'a', {158}, -97},
      {"Enter", 13, {156}, -13},
      {"untranslated character", 200, {}, -200},
      {"NUL", 0, {}, -key::nul_character},
      {"Delete", key::del, {211}, -key::del},
      {"F11", key::f11, {215}, -key::f11},
      {"extended code without a row", 0x4500, {}, -0x4500},
      {"left Shift", key::shift_left, {170}, -key::shift_left},
      {"right Alt", key::alt_right, {184}, -key::alt_right},
      {"Caps Lock", key::caps_lock, {186}, -key::caps_lock},
      {"Pause", key::pause, {}, -key::pause},
  };
  for (const UpCase& c : cases) {
    reset_keyboard();
    const int32_t listed = c.code == 0 ? key::nul_character : c.code;
    // Listing the key directly keeps a press out of the queues, so whatever they hold afterwards
    // came from the release alone.
    keys_down_add(listed);
    key_up(c.code);
    EXPECT_FALSE(key_is_down(listed)) << c.name;
    EXPECT_EQ(take_events(), std::vector<int32_t>{c.event}) << c.name;
    EXPECT_EQ(take_scan_codes(), c.scans) << c.name;
    EXPECT_EQ(key_buffer_count(), 0) << c.name;
  }
}

// Modifiers pile up without a reset between the four presses: none, Shift, Ctrl+Shift, then Alt
// with both. For 'c' that gives the characters 99, 67, 3 and 0, each with scan code 46, so Ctrl
// overrides Shift and Alt overrides both.
TEST_F(KeyIntakeTest, EveryLetterWithEachModifier) {
  for (int i = 0; i < 26; ++i) {
    const int lower = 'a' + i, upper = 'A' + i, scan = letter_scan[i];
    reset_keyboard();
    key_down(lower);
    keys_down_add(shift);
    key_down(upper);
    keys_down_add(ctrl);
    key_down(upper);
    keys_down_add(alt);
    key_down(lower);
    EXPECT_EQ(take_buffer(), (std::vector<Pair>{{lower, scan}, {upper, scan}, {i + 1, scan}, {0, scan}}))
        << static_cast<char>(upper);
  }
}

// Emptying the buffer and the events leaves the scan codes alone, so both bytes, 30 and 158, are
// still there to be read at the end.
TEST_F(KeyIntakeTest, PressAndReleaseOfAFeedsEveryQueue) {
  key_down('a');
  key_up('a');
  EXPECT_EQ(take_buffer(), (std::vector<Pair>{{97, 30}}));
  EXPECT_EQ(take_events(), (std::vector<int32_t>{97, -97}));
  // INP(&H60) repeats the last byte once the queue is empty.
  EXPECT_EQ(scan_code_read(), 30);
  EXPECT_EQ(scan_code_read(), 158);
  EXPECT_EQ(scan_code_read(), 158);
}

TEST_F(KeyIntakeTest, ScanCodeQueueBeforeKeysRepeatsAndOverflow) {
  // With nothing queued yet the read gives 129, and reading again does not change it.
  EXPECT_EQ(scan_code_read(), 129);
  EXPECT_EQ(scan_code_read(), 129);
  // Auto-repeat adds no make code while it is the newest byte.
  key_down('a');
  key_down('a');
  key_down('a');
  EXPECT_EQ(take_scan_codes(), std::vector<int>{30});
  // A full queue drops its oldest bytes.
  for (int i = 0; i < 300; ++i) scan_code_push(static_cast<uint8_t>(i));
  // Of 300 bytes the first 44 are pushed out, so the oldest one left is 44.
  EXPECT_EQ(scan_code_read(), 300 - 256);
}

// The ring has 16 slots but holds 15 keys, so 'p', the sixteenth, is missing from the buffer
// alone. The 16 scan codes all differ, so none is taken for auto-repeat.
TEST_F(KeyIntakeTest, SixteenKeysKeepFifteenButEveryEvent) {
  for (int i = 0; i < 16; ++i) key_down('a' + i);
  std::vector<Pair> expected_pairs;
  std::vector<int32_t> expected_events;
  for (int i = 0; i < 16; ++i) {
    if (i < 15) expected_pairs.push_back({'a' + i, translation_scan('a' + i)});
    expected_events.push_back('a' + i);
  }
  EXPECT_EQ(take_buffer(), expected_pairs);
  EXPECT_EQ(take_events(), expected_events);
  EXPECT_EQ(take_scan_codes().size(), 16u);
}

TEST_F(KeyIntakeTest, BufferWrapsAroundItsRing) {
  // Fill and drain repeatedly so head and tail pass offset 60 several times.
  for (int round = 0; round < 5; ++round) {
    std::vector<Pair> expected;
    for (int i = 0; i < 11; ++i) {
      // Letters run on from round to round: in round 2, i = 4 gives 26 % 26, which is 'a' again.
      // Eleven keys stay below the capacity of 15, so none may be dropped, and a stale slot from
      // an earlier lap would show as a wrong letter.
      const int c = 'a' + (round * 11 + i) % 26;
      key_down(c);
      expected.push_back({c, translation_scan(c)});
    }
    EXPECT_EQ(take_buffer(), expected) << "round " << round;
  }
  // A key takes two bytes, so the head must rest on an even offset from 30 to 60.
  const uint8_t head = peek_shared(mem::key_buffer_head);
  EXPECT_TRUE(head >= 30 && head <= 60 && head % 2 == 0);
}

// Unlike the key buffer, which refuses new keys when full, this queue gives up its oldest entry.
// Pushing 8192 values leaves 8191, from 2 to 8192.
TEST_F(KeyIntakeTest, KeyEventQueueLosesOldestWhenFull) {
  for (int32_t v = 1; v <= 8192; ++v) key_event_push(v);
  EXPECT_EQ(key_events_waiting(), 8191u);
  const std::vector<int32_t> values = take_events();
  EXPECT_EQ(key_events_waiting(), 0u);
  ASSERT_EQ(values.size(), 8191u);
  EXPECT_EQ(values.front(), 2);
  EXPECT_EQ(values.back(), 8192);
}

TEST_F(KeyIntakeTest, InsertTogglesOnFreshPlainPressesOnly) {
  // Bit 0x80 means two things: in the first flag byte that insert mode is on, in the second that
  // the key is physically down.
  auto insert_on = [] { return (flag_byte(mem::keyboard_flags1) & 0x80) != 0; };
  auto insert_held = [] { return (flag_byte(mem::keyboard_flags2) & 0x80) != 0; };

  key_down(key::insert);
  EXPECT_TRUE(insert_on());
  EXPECT_TRUE(insert_held());
  // The key is already listed as down, so this press must not switch insert mode back off.
  key_down(key::insert);  // auto-repeat
  EXPECT_TRUE(insert_on());
  key_up(key::insert);
  EXPECT_TRUE(insert_on());
  EXPECT_FALSE(insert_held());

  keys_down_add(key::shift_left);
  key_down(key::insert);
  EXPECT_TRUE(insert_on()) << "Shift+Insert must not toggle";
  EXPECT_TRUE(insert_held());
  key_up(key::insert);
  // Shift has to go before the next press, which would otherwise count as Shift+Insert and leave
  // the mode on.
  keys_down_remove(key::shift_left);

  key_down(key::insert);
  EXPECT_FALSE(insert_on());
  key_up(key::insert);

  // Every press is queued, toggling or not; Shift+Insert still gives 0x5200.
  EXPECT_EQ(take_buffer(), (std::vector<Pair>{{0, 82}, {0, 82}, {0, 82}, {0, 82}}));
}

TEST_F(KeyIntakeTest, ScrollLockTogglesItsStateOnFreshPresses) {
  auto scroll_on = [] { return (flag_byte(mem::keyboard_flags1) & 0x10) != 0; };
  key_down(key::scroll_lock_key);
  EXPECT_TRUE(scroll_on());
  EXPECT_TRUE(flag_byte(mem::keyboard_flags2) & 0x10);
  key_down(key::scroll_lock_key);  // auto-repeat
  EXPECT_TRUE(scroll_on());
  key_up(key::scroll_lock_key);
  EXPECT_FALSE(flag_byte(mem::keyboard_flags2) & 0x10);
  key_down(key::scroll_lock_key);
  key_up(key::scroll_lock_key);
  EXPECT_FALSE(scroll_on());
  // Five calls give four codes, because the auto-repeat adds none. The break code is 70 + 128 =
  // 198.
  EXPECT_EQ(take_scan_codes(), (std::vector<int>{70, 198, 70, 198}));
  EXPECT_EQ(key_buffer_count(), 0);
}

TEST_F(KeyIntakeTest, ModifierAndLockKeysSetFlagBytes) {
  // Num Lock first: with Ctrl down it would be Pause.
  key_down(key::caps_lock);
  key_down(key::num_lock);
  key_down(key::shift_right);
  key_down(key::ctrl_left);
  key_down(key::alt_right);
  // In the first byte right Shift is 0x01, Ctrl 0x04, Alt 0x08, Num Lock 0x20 and Caps Lock 0x40,
  // together 0x6D. Left Ctrl shows again as 0x01 in the second byte.
  EXPECT_EQ(flag_byte(mem::keyboard_flags1), 0x01 | 0x04 | 0x08 | 0x20 | 0x40);
  EXPECT_EQ(flag_byte(mem::keyboard_flags2), 0x01);
  EXPECT_EQ(flag_byte(mem::keyboard_flags3), 0x10 | 0x02);
  EXPECT_EQ(take_scan_codes(), (std::vector<int>{58, 69, 54, 29, 56}));
  EXPECT_EQ(take_events(), (std::vector<int32_t>{key::caps_lock, key::num_lock, key::shift_right,
                                                 key::ctrl_left, key::alt_right}));
  key_up(key::ctrl_left);
  key_up(key::alt_right);
  // Only the bits of the two released keys go; right Shift is still down and both locks stay on.
  EXPECT_EQ(flag_byte(mem::keyboard_flags1), 0x01 | 0x20 | 0x40);
  EXPECT_EQ(flag_byte(mem::keyboard_flags3), 0x10);
  EXPECT_EQ(key_buffer_count(), 0);
}

TEST_F(KeyIntakeTest, BreakStopsTheProgramWithoutQueuing) {
  key_down(key::break_key);
  EXPECT_EQ(shared_flags.stop_requested.load(), 1);
  // Cleared by hand, or the next check would pass on the flag left by the first Break.
  shared_flags.stop_requested = 0;
  keys_down_add(key::ctrl_left);
  key_down(key::scroll_lock_key);
  EXPECT_EQ(shared_flags.stop_requested.load(), 1);
  EXPECT_FALSE(flag_byte(mem::keyboard_flags1) & 0x10) << "Ctrl+Scroll Lock is Break, no toggle";
  EXPECT_TRUE(take_events().empty());
  EXPECT_TRUE(take_scan_codes().empty());
}

TEST_F(KeyIntakeTest, PauseThenAnyKeyOnlyResumes) {
  key_down(key::pause);
  EXPECT_EQ(shared_flags.suspended.load() & 1, 1);
  EXPECT_EQ(shared_flags.event_flag.load(), 1);
  key_up(key::pause);
  // The release is the only event, so pressing Pause queued none. Taking it here also empties the
  // queue for the check after the next key.
  EXPECT_EQ(take_events(), std::vector<int32_t>{-key::pause});

  // The press that resumes is swallowed by all three queues but is still listed as down, so that
  // its release can be handled normally.
  key_down('a');
  EXPECT_EQ(shared_flags.suspended.load() & 1, 0);
  EXPECT_TRUE(key_is_down('a'));
  EXPECT_EQ(key_buffer_count(), 0);
  EXPECT_TRUE(take_events().empty());
  EXPECT_TRUE(take_scan_codes().empty());

  // The program therefore sees a release, -97 and 158, for which it got no press.
  key_up('a');
  EXPECT_EQ(take_events(), std::vector<int32_t>{-97});
  EXPECT_EQ(take_scan_codes(), std::vector<int>{158});

  // Ctrl+Num Lock pauses too.
  keys_down_add(key::ctrl_left);
  key_down(key::num_lock);
  EXPECT_EQ(shared_flags.suspended.load() & 1, 1);
}

// Other Alt combinations that buffer nothing, such as Alt+Tab, still send an event and a scan
// code. This one must leave all three queues empty, and it also asks for a new frame along with
// the mode change.
TEST_F(KeyIntakeTest, AltEnterCyclesFullScreenAndQueuesNothing) {
  keys_down_add(key::alt_left);
  key_down(key::enter);
  EXPECT_EQ(full_screen_state.full_screen_request.load(), 1);
  EXPECT_EQ(full_screen_state.force_new_frame.load(), 1);
  EXPECT_EQ(key_buffer_count(), 0);
  EXPECT_TRUE(take_events().empty());
  EXPECT_TRUE(take_scan_codes().empty());
}

}  // namespace
}  // namespace keyboard_tests
