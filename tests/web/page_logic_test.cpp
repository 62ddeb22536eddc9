// The web front end's logic that needs no browser: what page keys become
// for key intake (checked against what the desktop window hands over for
// the same keys), the key ring between the page and the front end, and
// which frame rows the canvas is sent.
#include <gtest/gtest.h>

#include <string>

#include "frontends/web/page_frame.h"
#include "frontends/web/page_key_queue.h"
#include "frontends/web/page_keys.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/toolkit_keys.h"

namespace {

// freeglut's special-key numbers (GLUT_KEY_*), as the desktop receives them.
constexpr int glut_f1 = 1, glut_f5 = 5, glut_f11 = 11, glut_f12 = 12, glut_left = 100, glut_up = 101,
              glut_down = 103, glut_page_up = 104, glut_page_down = 105, glut_home = 106, glut_end = 107,
              glut_insert = 108, glut_shift_left = 112, glut_shift_right = 113, glut_ctrl_left = 114,
              glut_ctrl_right = 115, glut_alt_left = 116, glut_alt_right = 117;

struct SpecialCase {
  const char* key;
  const char* code;
  int glut_key;
};

TEST(PageKeys, NonCharacterKeysGiveTheDesktopsCodes) {
  const SpecialCase cases[] = {
      {"F1", "F1", glut_f1},           {"F5", "F5", glut_f5},
      {"F11", "F11", glut_f11},        {"F12", "F12", glut_f12},
      {"ArrowLeft", "ArrowLeft", glut_left}, {"ArrowUp", "ArrowUp", glut_up},
      {"ArrowDown", "ArrowDown", glut_down}, {"PageUp", "PageUp", glut_page_up},
      {"PageDown", "PageDown", glut_page_down}, {"Home", "Home", glut_home},
      {"End", "End", glut_end},        {"Insert", "Insert", glut_insert},
      {"Shift", "ShiftLeft", glut_shift_left}, {"Shift", "ShiftRight", glut_shift_right},
      {"Control", "ControlLeft", glut_ctrl_left}, {"Control", "ControlRight", glut_ctrl_right},
      {"Alt", "AltLeft", glut_alt_left}, {"Alt", "AltRight", glut_alt_right},
      // The numeric keypad without Num Lock names the same keys.
      {"Home", "Numpad7", glut_home},
  };
  for (const SpecialCase& c : cases) {
    EXPECT_EQ(page_key_code({c.key, c.code}), special_key_code(c.glut_key)) << c.key << " " << c.code;
    EXPECT_NE(page_key_code({c.key, c.code}), 0) << c.key;
  }
}

struct CharacterCase {
  const char* key;
  const char* code;
  bool ctrl, shift;
  uint8_t window_character;  // what freeglut's keyboard callback receives
};

TEST(PageKeys, CharacterKeysGiveTheDesktopsCodes) {
  const CharacterCase cases[] = {
      {"a", "KeyA", false, false, 'a'},     {"A", "KeyA", false, true, 'A'},
      {"7", "Digit7", false, false, '7'},   {"&", "Digit7", false, true, '&'},
      {" ", "Space", false, false, ' '},    {"Backspace", "Backspace", false, false, 8},
      {"Tab", "Tab", false, false, 9},      {"Tab", "Tab", false, true, 9},
      {"Enter", "Enter", false, false, 13}, {"Enter", "NumpadEnter", false, false, 13},
      {"Escape", "Escape", false, false, 27}, {"Delete", "Delete", false, false, 127},
      // Ctrl+letter reaches the window as a control character.
      {"c", "KeyC", true, false, 3},        {"C", "KeyC", true, true, 3},
      {"h", "KeyH", true, false, 8},        {"j", "KeyJ", true, false, 10},
      {"m", "KeyM", true, true, 13},        {"Backspace", "Backspace", true, false, 8},
      {"Enter", "Enter", true, false, 10},  {"é", "KeyE", false, false, 0xE9},
  };
  for (const CharacterCase& c : cases)
    EXPECT_EQ(page_key_code({c.key, c.code, c.ctrl, c.shift}), keyboard_char_fixup(c.window_character, c.ctrl, c.shift))
        << c.key << " ctrl=" << c.ctrl << " shift=" << c.shift;
}

TEST(PageKeys, PauseBreakAndScrollLockAreTheKeyWatchersCodes) {
  EXPECT_EQ(page_key_code({"Pause", "Pause"}), key::pause);
  EXPECT_EQ(page_key_code({"Pause", "Pause", true}), key::break_key);
  EXPECT_EQ(page_key_code({"Cancel", "Pause", true}), key::break_key);
  EXPECT_EQ(page_key_code({"ScrollLock", "ScrollLock"}), key::scroll_lock_key);
}

TEST(PageKeys, KeysTheGameDoesNotTakeAreLeftToTheBrowser) {
  for (const char* key : {"Meta", "CapsLock", "NumLock", "Dead", "Unidentified", "Process", "€", "ab"})
    EXPECT_EQ(page_key_code({key, ""}), 0) << key;
}

TEST(PageKeyQueue, KeepsOrderAcrossTheWrapAndRefusesWhenFull) {
  PageKeyQueue queue;
  PageKeyEvent event;
  EXPECT_FALSE(page_key_take(queue, event));
  // Most of a lap first, so the next fill wraps around the end.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(page_key_put(queue, {i, true}));
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(page_key_take(queue, event));
  for (int32_t i = 0; i < static_cast<int32_t>(PageKeyQueue::capacity); ++i)
    ASSERT_TRUE(page_key_put(queue, {1000 + i, i % 2 == 0}));
  EXPECT_FALSE(page_key_put(queue, {9999, true}));
  for (int32_t i = 0; i < static_cast<int32_t>(PageKeyQueue::capacity); ++i) {
    ASSERT_TRUE(page_key_take(queue, event));
    EXPECT_EQ(event.code, 1000 + i);
    EXPECT_EQ(event.down, i % 2 == 0);
  }
  EXPECT_FALSE(page_key_take(queue, event));
}

TEST(PageFrame, SendsOnlyTheRowsThatDifferFromTheCanvas) {
  const FrameDelta deltas[] = {{41, 16, 32}, {40, 0, 48}};
  FramePick pick;
  pick.width = 640;
  pick.height = 400;
  pick.order = 42;
  pick.deltas = deltas;
  pick.delta_count = 2;
  struct Case {
    CanvasContent shown;
    int32_t top, bottom;
  } cases[] = {
      {{41, 640, 400}, 16, 32},  // the frame just before: its band
      {{40, 640, 400}, 0, 48},   // an older one the deltas reach
      {{39, 640, 400}, 0, 400},  // older than they reach: all of it
      {{0, 0, 0}, 0, 400},       // nothing shown yet
      {{41, 640, 480}, 0, 400},  // another size
      {{42, 640, 400}, 0, 0},    // this very frame
  };
  for (const Case& c : cases) {
    const RowRange rows = rows_to_send(pick, c.shown);
    EXPECT_EQ(rows.top, c.top) << c.shown.order;
    EXPECT_EQ(rows.bottom, c.bottom) << c.shown.order;
  }
}

TEST(PageFrame, RowsBecomeOpaqueRgbaAndOthersStayAsTheyWere) {
  const uint32_t pixels[] = {0x00112233, 0xFFAABBCC, 0x80010203, 0x7F445566};  // 2x2
  uint8_t rgba[16];
  std::fill(std::begin(rgba), std::end(rgba), 0xEE);
  copy_rows_as_rgba(pixels, 2, {1, 2}, rgba);
  const uint8_t expected[16] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                0x01, 0x02, 0x03, 0xFF, 0x44, 0x55, 0x66, 0xFF};
  EXPECT_TRUE(std::equal(std::begin(rgba), std::end(rgba), std::begin(expected)));
}

}  // namespace
