// What the window's callbacks hand over: the character fix-up, the
// special-key numbers, Alt+Enter's full-screen walk and mouse events.
#include "keyboard_fixture.h"
#include "runtime/keyboard/mouse_events.h"
#include "runtime/keyboard/toolkit_keys.h"

namespace keyboard_tests {
namespace {

using ToolkitInputTest = KeyboardTest;

// Each row gives the raw character with the Ctrl and Shift state and the key code expected back.
// With Ctrl held, 1 to 26 turn back into letters, apart from the codes listed last: 1 becomes 97
// ('a'), or 65 ('A') with Shift. Line feed becomes 13 only with Ctrl, while 127 becomes the Del
// key with or without it. 0 and 200 pass through unchanged.
TEST_F(ToolkitInputTest, CharacterFixUp) {
  const struct {
    // An int, so that a failure message prints the number; a uint8_t would be streamed as a raw
    // character.
    int character;
    bool ctrl, shift;
    int32_t code;
  } cases[] = {
      {'a', false, false, 'a'},   {1, true, false, 'a'},      {1, true, true, 'A'},
      {26, true, false, 'z'},     {26, true, true, 'Z'},      {10, true, false, 13},
      {10, true, true, 13},       {10, false, false, 10},     {1, false, false, 1},
      {27, true, false, 27},      {127, false, false, key::del}, {127, true, false, key::del},
      {200, true, false, 200},    {0, true, false, 0},
      // Backspace, Tab and Enter keep their keys with Ctrl, as X11 sends them.
      {8, true, false, 8},        {9, true, false, 9},        {13, true, false, 13},
      {13, true, true, 13},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keyboard_char_fixup(static_cast<uint8_t>(c.character), c.ctrl, c.shift), c.code)
        << c.character << " ctrl " << c.ctrl << " shift " << c.shift;
}

// The fix-up leaves 13 alone, so the event queue reports plain Enter. The 10 in the BIOS buffer
// comes from key_down, which sees Ctrl in the set of held keys; that is why Ctrl has to be added
// first.
TEST_F(ToolkitInputTest, CtrlEnterFromTheWindowQueuesLineFeed) {
  keys_down_add(key::ctrl_left);
  key_down(keyboard_char_fixup(13, true, false));
  EXPECT_EQ(key_event_pop(), 13);
  // A freshly reset buffer takes its first pair at offset 30: the character byte, then the scan
  // code byte.
  EXPECT_EQ(peek_shared(mem::key_buffer_base + 30), 10);
  EXPECT_EQ(peek_shared(mem::key_buffer_base + 31), 28);
}

// The raw 1 makes a round trip: the fix-up turns it into 'a' or 'A' for the event queue, and
// key_down turns it back into 1 with scan code 30 for the BIOS buffer. Shift therefore shows in
// the events (97, then 65) but not in the buffer.
TEST_F(ToolkitInputTest, CtrlLetterReachesTheBufferAsControlCharacter) {
  keys_down_add(key::ctrl_left);
  key_down(keyboard_char_fixup(1, true, false));
  keys_down_add(key::shift_left);
  key_down(keyboard_char_fixup(1, true, true));
  EXPECT_EQ(take_buffer(), (std::vector<Pair>{{1, 30}, {1, 30}}));
  EXPECT_EQ(take_events(), (std::vector<int32_t>{97, 65}));
}

// Function keys, navigation keys and the left and right modifiers each have their own code, and 0
// stands for a key to ignore. The rows at 0, 13, 99, 109 to 111 and 118 probe the edges of the
// known ranges, where an off-by-one would show.
TEST_F(ToolkitInputTest, SpecialKeyNumbers) {
  const struct {
    int toolkit_key;
    int32_t code;
  } cases[] = {
      {1, key::f1},       {2, 0x3C00},          {10, key::f10},         {11, key::f11},
      {12, key::f12},     {100, key::left},     {101, key::up},         {102, key::right},
      {103, key::down},   {104, key::page_up},  {105, key::page_down},  {106, key::home},
      {107, key::end},    {108, key::insert},   {112, key::shift_left}, {113, key::shift_right},
      {114, key::ctrl_left}, {115, key::ctrl_right}, {116, key::alt_left}, {117, key::alt_right},
      // Not in the table: ignored.
      {0, 0},             {13, 0},              {99, 0},                {109, 0},
      {110, 0},           {111, 0},             {118, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(special_key_code(c.toolkit_key), c.code) << c.toolkit_key;
}

TEST_F(ToolkitInputTest, AltEnterWalksTheFullScreenModes) {
  // The renderer applies each request before the next press.
  auto press = [] {
    full_screen_cycle();
    // Takes the request and marks it as taken in one step. 0 is a real request, for windowed mode,
    // so "nothing pending" has to be -1.
    const int32_t req = full_screen_state.full_screen_request.exchange(-1);
    if (req >= 0) full_screen_state.full_screen = req;
    return std::pair{full_screen_state.full_screen.load(), full_screen_state.full_screen_smooth.load()};
  };
  using Mode = std::pair<int32_t, int32_t>;  // (full_screen, smooth)
  // Smoothing stays on when the walk returns to windowed, {0, 1}, and is switched off again on
  // entering mode 1. The last two presses show that the cycle repeats from there.
  const Mode walk[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 1}, {1, 0}, {1, 1}};
  for (const Mode& expected : walk) EXPECT_EQ(press(), expected);
  EXPECT_EQ(full_screen_state.force_new_frame.load(), 1);
}

TEST_F(ToolkitInputTest, AltEnterFasterThanTheRendererWithdrawsStaleRequest) {
  // Five presses before the renderer applies anything walk all the way back
  // to windowed; the request pending from the earlier presses must go.
  const int32_t pending_after[] = {1, 1, 2, 2, -1};
  // Each press continues from the pending mode, not the applied one, which stays 0 throughout. The
  // fifth press arrives at 0, which is already in effect, so the request goes back to -1.
  for (int32_t expected : pending_after) {
    full_screen_cycle();
    EXPECT_EQ(full_screen_state.full_screen_request.load(), expected);
  }
  EXPECT_EQ(full_screen_state.full_screen.load(), 0);
  // Smoothing is not part of the request: the cycle sets it directly, so it has changed although
  // nothing was applied.
  EXPECT_EQ(full_screen_state.full_screen_smooth.load(), 1);
}

// Buttons are numbered from 1 in the queue, so 0 becomes 1 and 2 becomes 3. A wheel step becomes a
// press and a release of button 4 (up) or 5 (down) at the same position.
TEST_F(ToolkitInputTest, MouseButtonsWheelAndMotion) {
  mouse_reset_queue();
  mouse_button_event(0, true, 10, 20);
  mouse_button_event(2, false, 11, 21);
  mouse_wheel_event(1, 5, 6);
  mouse_wheel_event(-1, 7, 8);
  mouse_wheel_event(0, 9, 9);
  mouse_motion_event(300, 200);
  const struct {
    int32_t button;
    bool pressed;
    int32_t x, y;
  } expected[] = {{1, true, 10, 20}, {3, false, 11, 21}, {4, true, 5, 6},
                  {4, false, 5, 6},  {5, true, 7, 8},    {5, false, 7, 8}};
  MouseEvent e;
  for (const auto& want : expected) {
    // Stops at the first missing event, since e would still hold the previous one and the
    // comparisons below would mislead.
    ASSERT_TRUE(mouse_event_pop(e));
    EXPECT_EQ(e.button, want.button);
    EXPECT_EQ(e.pressed, want.pressed);
    EXPECT_EQ(e.x, want.x);
    EXPECT_EQ(e.y, want.y);
  }
  // Nothing is left after six events, so neither the wheel step of 0 nor the motion queued one;
  // motion only updates the current position.
  EXPECT_FALSE(mouse_event_pop(e));
  EXPECT_EQ(mouse.x.load(), 300);
  EXPECT_EQ(mouse.y.load(), 200);
}

// A full queue drops the newcomers. Each press carries its own number as x, so a first x of 0
// shows that nothing old was overwritten. The queue holds one event fewer than it has slots, and
// the 100 presses must exceed that for the test to overflow it.
TEST_F(ToolkitInputTest, FullMouseQueueKeepsTheOldestEvents) {
  mouse_reset_queue();
  for (int i = 0; i < 100; ++i) mouse_button_event(0, true, i, 0);
  MouseEvent e;
  int count = 0;
  int first_x = -1;
  while (mouse_event_pop(e)) {
    if (count++ == 0) first_x = e.x;
  }
  EXPECT_EQ(count, static_cast<int>(MouseEventQueue::slots) - 1);
  EXPECT_EQ(first_x, 0);
}

}  // namespace
}  // namespace keyboard_tests
