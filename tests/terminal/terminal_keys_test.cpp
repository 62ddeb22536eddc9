// Terminal keys as key intake sees them: every key a press and its
// release, modifiers wrapped around, Break for Ctrl+C.
#include <gtest/gtest.h>

#include <vector>

#include "frontends/terminal/terminal_keys.h"
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/key_buffer.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/keyboard_state.h"

namespace {

using Kind = TerminalKey::Kind;

// The steps of a plain key: down (true), then up (false), with the same code.
std::vector<IntakeStep> press(int32_t code) { return {{true, code}, {false, code}}; }
// The modifier goes down first and up last, so the key's own press and release both happen while
// it is held.
std::vector<IntakeStep> press_with(int32_t modifier, int32_t code) {
  return {{true, modifier}, {true, code}, {false, code}, {false, modifier}};
}

// One key and the exact steps expected from it; empty `steps` mean that the key is ignored.
struct KeyCase {
  const char* name;
  TerminalKey key;
  std::vector<IntakeStep> steps;
};

TEST(TerminalKeysTest, EachKeyBecomesItsPressAndRelease) {
  // Codes 1 to 26 stand for Ctrl with a letter, code + 96: 1 gives 'a' (97) and 26 gives 'z'
  // (122). Enter (13 and 10), backspace (8), tab (9) and Break (3) lie in the same range and have
  // to be picked out first. Function numbers 13 to 24 are Shift with F1 to F12, number - 12, so 25
  // is unknown. F4 is three keys after F1, each 0x100 apart in the key codes, hence key::f1 +
  // 0x300.
  const KeyCase cases[] = {
      {"letter", {Kind::character, 'a'}, press('a')},
      {"capital", {Kind::character, 'Q'}, press('Q')},
      {"space", {Kind::character, ' '}, press(32)},
      {"enter as CR", {Kind::character, 13}, press(13)},
      {"enter as LF", {Kind::character, 10}, press(13)},
      {"backspace as DEL", {Kind::character, 127}, press(8)},
      {"backspace as BS", {Kind::character, 8}, press(8)},
      {"tab", {Kind::character, 9}, press(9)},
      {"escape", {Kind::character, 27}, press(27)},
      {"ctrl+a", {Kind::character, 1}, press_with(key::ctrl_left, 'a')},
      {"ctrl+z", {Kind::character, 26}, press_with(key::ctrl_left, 'z')},
      {"ctrl+c is Break", {Kind::character, 3}, press(key::break_key)},
      {"alt+x", {Kind::character, 'x', true}, press_with(key::alt_left, 'x')},
      {"alt+enter does nothing", {Kind::character, 13, true}, {}},
      {"unknown control", {Kind::character, 28}, {}},
      {"accented letter", {Kind::character, 0x00E9}, press(0x82)},
      {"no PC character", {Kind::character, 0x4E2D}, {}},
      {"up", {Kind::extended, static_cast<uint32_t>(key::up)}, press(key::up)},
      {"page down", {Kind::extended, static_cast<uint32_t>(key::page_down)}, press(key::page_down)},
      {"delete", {Kind::extended, static_cast<uint32_t>(key::del)}, press(key::del)},
      {"not extended", {Kind::extended, 65}, {}},
      {"F1", {Kind::function, 1}, press(key::f1)},
      {"F10", {Kind::function, 10}, press(key::f10)},
      {"F11", {Kind::function, 11}, press(key::f11)},
      {"F12", {Kind::function, 12}, press(key::f12)},
      {"shift+F1", {Kind::function, 13}, press_with(key::shift_left, key::f1)},
      {"shift+F12", {Kind::function, 24}, press_with(key::shift_left, key::f12)},
      {"F25 unknown", {Kind::function, 25}, {}},
      {"shift+tab", {Kind::back_tab, 0}, press_with(key::shift_left, 9)},
      {"alt+F4", {Kind::function, 4, true}, press_with(key::alt_left, key::f1 + 0x300)},
  };
  // Whole vectors are compared, so a missing, extra or reordered step fails.
  for (const KeyCase& c : cases) EXPECT_EQ(intake_steps(c.key), c.steps) << c.name;
}

// Characters outside ASCII go back to their code page 437 byte, for example 0x00C7 to 128. -1
// means no character: the euro sign is not in that set, while 0x263A is refused although the code
// page draws it at 1, a value that arrives from a terminal as Ctrl+A.
TEST(TerminalKeysTest, UnicodeBackToTheCharacterSet) {
  const struct {
    uint32_t code_point;
    int32_t character;
  } cases[] = {{'A', 65}, {'~', 126}, {0x00C7, 128}, {0x2591, 176}, {0x00A0, 255}, {0x03B1, 224},
               {0x263A, -1}, {0x7F, -1}, {0x20AC, -1}};
  for (const auto& c : cases) EXPECT_EQ(unicode_to_cp437(c.code_point), c.character) << c.code_point;
}

// These tests apply steps to the process-wide keyboard state and flags, so both are cleared before
// and after each one. Without that, the stop request left by the Ctrl+C test would still be set
// for whatever runs next in the process.
class TerminalKeysIntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard_clear_for_tests();
    shared_flags.stop_requested = 0;
    shared_flags.suspended = 0;
  }
  void TearDown() override {
    keyboard_clear_for_tests();
    shared_flags.stop_requested = 0;
  }
};

// One press feeds two separate queues, and taking the pair from the key buffer leaves the event
// queue as it was. Events come out in order, the press as 13 and the release as -13; 28 is the
// scan code of Enter.
TEST_F(TerminalKeysIntakeTest, EnterReachesTheBufferAndTheEventQueueAndIsReleased) {
  apply_intake_steps(intake_steps({Kind::character, 13}));
  KeyPair pair{};
  ASSERT_TRUE(key_buffer_take(pair));
  EXPECT_EQ(pair.character, 13);
  EXPECT_EQ(pair.scan, 28);
  EXPECT_EQ(key_event_pop(), 13);
  EXPECT_EQ(key_event_pop(), -13);
  EXPECT_FALSE(key_is_down(13));
}

// The steps carry the letter 'a' with Ctrl held, and intake turns that back into control character
// 1 (97 - 96). The scan code is still that of the A key, 30.
TEST_F(TerminalKeysIntakeTest, CtrlLetterQueuesTheControlCharacterAndReleasesCtrl) {
  apply_intake_steps(intake_steps({Kind::character, 1}));
  KeyPair pair{};
  ASSERT_TRUE(key_buffer_take(pair));
  EXPECT_EQ(pair.character, 1);
  EXPECT_EQ(pair.scan, 30);
  EXPECT_FALSE(key_is_down(key::ctrl_left));
}

// Break acts through stop_requested, and its release step must follow, or the key would count as
// held from then on.
TEST_F(TerminalKeysIntakeTest, CtrlCStopsTheProgram) {
  apply_intake_steps(intake_steps({Kind::character, terminal_interrupt_character}));
  EXPECT_NE(shared_flags.stop_requested.load(), 0);
  EXPECT_FALSE(key_is_down(key::break_key));
}

}  // namespace
