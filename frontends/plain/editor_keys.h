#pragma once
// The keys of a terminal as the line editor is to read them. Text and the
// usual editing keys (Backspace, Ctrl+A, Ctrl+E, Ctrl+K, Ctrl+U, Ctrl+W...)
// go through; the escape sequences of the cursor keys, Home, End, Delete
// and the word moves become the editor's own keys; every other control
// character and sequence (a function key, Insert, Escape, Alt with a
// letter) is left out whole, so that no key types stray letters and none
// reaches a command of the editor that would wait for more.
#include <cstddef>
#include <string>
#include <vector>

#include "frontends/plain/input_text.h"

class EditorKeys {
 public:
  // Takes bytes as the terminal sent them; appends each key they complete
  // to `keys`, as the characters the editor reads for it.
  void take(const char* bytes, size_t size, std::vector<std::wstring>& keys);
  // A sequence is half read (an ESC alone, so far): the next bytes complete
  // it, or give_up() drops it once it is plain that none will come.
  bool waiting() const { return escapes_.open(); }
  void give_up() { escapes_.reset(); }

 private:
  void add(char32_t c, std::vector<std::wstring>& keys);

  Utf8Decoder decoder_;
  EscapeSequences escapes_;
};

// The editor's keys for what the escape sequences stand for.
namespace editor_key {
constexpr wchar_t line_start = 0x01;   // Ctrl+A
constexpr wchar_t left = 0x02;         // Ctrl+B
constexpr wchar_t end_of_input = 0x04; // Ctrl+D on an empty line
constexpr wchar_t line_end = 0x05;     // Ctrl+E
constexpr wchar_t right = 0x06;        // Ctrl+F
constexpr wchar_t next = 0x0E;         // Ctrl+N: the next line of the history
constexpr wchar_t previous = 0x10;     // Ctrl+P: the line before
inline const std::wstring delete_next = L"\x1b[3~";
inline const std::wstring word_left = L"\x1b" L"b";
inline const std::wstring word_right = L"\x1b" L"f";
inline const std::wstring delete_word = L"\x1b" L"d";
}  // namespace editor_key
