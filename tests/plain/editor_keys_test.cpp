// A terminal's keys as the line editor gets them: the editing keys in
// whichever form the terminal sends them, and nothing at all for the keys
// the editor has no use for.
#include "frontends/plain/editor_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace k = editor_key;

std::vector<std::wstring> keys_of(const std::string& bytes) {
  EditorKeys parser;
  std::vector<std::wstring> keys;
  parser.take(bytes.data(), bytes.size(), keys);
  return keys;
}

std::wstring key(wchar_t c) { return std::wstring(1, c); }

TEST(EditorKeysTest, EachKeyBecomesTheEditorsOwnOrNothing) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::wstring> keys;
  } cases[] = {
      {"letters and Enter", "ok\r", {L"o", L"k", L"\r"}},
      {"a character of UTF-8", "\xC3\xA9", {L"\u00e9"}},
      {"arrows, CSI and SS3", "\x1b[D\x1b[C\x1bOA\x1bOB", {key(k::left), key(k::right), key(k::previous), key(k::next)}},
      {"Home and End, every form", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {key(k::line_start), key(k::line_end), key(k::line_start), key(k::line_end), key(k::line_start),
        key(k::line_end), key(k::line_start), key(k::line_end)}},
      {"Shift+Home is Home", "\x1b[1;2H", {key(k::line_start)}},
      {"Delete", "\x1b[3~", {k::delete_next}},
      {"Ctrl+arrows and Alt+b, f, d", "\x1b[1;5D\x1b[1;5C\x1b" "b\x1b" "f\x1b" "d",
       {k::word_left, k::word_right, k::word_left, k::word_right, k::delete_word}},
      {"the editing controls", "\x01\x05\x7f\x08\x0b\x15\x17",
       {L"\x01", L"\x05", L"\x7f", L"\x08", L"\x0b", L"\x15", L"\x17"}},
      {"function keys, Insert, Page Up, focus, paste marks", "\x1b[15~\x1bOP\x1b[2~\x1b[5~\x1b[I\x1b[200~", {}},
      {"Alt with other letters, Escape twice", "\x1bx\x1b\x1b", {}},
      {"controls that would wait in the editor or do nothing", std::string("\x16\x12\x18\x1f\t\x0c") + '\0', {}},
      {"a report", "\x1b[?1;2c", {}},
      {"C1 controls", "\xC2\x85", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.bytes), c.keys) << c.what;
}

// A sequence in two reads is one key; an ESC that stays alone is dropped
// when its wait is given up, and what follows is typed as it is.
TEST(EditorKeysTest, ASequenceWaitsForItsRestUntilGivenUp) {
  EditorKeys parser;
  std::vector<std::wstring> keys;
  parser.take("l\x1b", 2, keys);
  EXPECT_TRUE(parser.waiting());
  parser.take("[D", 2, keys);
  EXPECT_FALSE(parser.waiting());
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"l", key(k::left)}));

  keys.clear();
  parser.take("\x1b", 1, keys);
  ASSERT_TRUE(parser.waiting());
  parser.give_up();
  parser.take("[D", 2, keys);
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"[", L"D"}));
}

}  // namespace
