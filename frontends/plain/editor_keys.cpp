#include "frontends/plain/editor_keys.h"

#include <cstdlib>

namespace {

// The control characters that reach the editor as they are: the editing
// keys of the usual line editing (emacs's). Ctrl+V, Ctrl+R and Ctrl+X are
// not among them: each would wait inside the editor for a key to follow.
bool editing_control(char32_t c) {
  switch (c) {
    case 0x01:  // Ctrl+A, the start of the line
    case 0x02:  // Ctrl+B, left
    case 0x04:  // Ctrl+D, delete (or the end, on an empty line)
    case 0x05:  // Ctrl+E, the end of the line
    case 0x06:  // Ctrl+F, right
    case 0x08:  // Ctrl+H, Backspace
    case '\n':
    case 0x0B:  // Ctrl+K, delete to the end
    case '\r':
    case 0x0E:  // Ctrl+N, the next line of the history
    case 0x10:  // Ctrl+P, the line before
    case 0x14:  // Ctrl+T, swap two letters
    case 0x15:  // Ctrl+U, delete the line
    case 0x17:  // Ctrl+W, delete a word back
    case 0x19:  // Ctrl+Y, put back what was deleted
    case 0x7F:  // Backspace
      return true;
    default:
      return false;
  }
}

// "1;5" in ESC [ 1 ; 5 D: the key's number and its modifiers (1 for none;
// 1 + 4 has Ctrl).
int key_number(const std::string& parameters) { return std::atoi(parameters.c_str()); }
bool with_ctrl(const std::string& parameters) {
  const size_t semicolon = parameters.find(';');
  if (semicolon == std::string::npos) return false;
  return ((std::atoi(parameters.c_str() + semicolon + 1) - 1) & 4) != 0;
}

// The editor's key for a sequence; empty for one it has no use for.
std::wstring key_of(const EscapeSequences& sequence) {
  namespace k = editor_key;
  const std::string& parameters = sequence.parameters();
  const char final = sequence.final_character();
  if (sequence.kind() == EscapeSequences::Kind::escape) {
    // Alt with a letter: the word keys of every line editor.
    if (!parameters.empty()) return {};
    if (final == 'b') return k::word_left;
    if (final == 'f') return k::word_right;
    if (final == 'd') return k::delete_word;
    return {};
  }
  // A private sequence (ESC [ ? ..., a report) is no key.
  if (parameters.find_first_not_of("0123456789;") != std::string::npos) return {};
  const bool ctrl = with_ctrl(parameters);
  switch (final) {
    case 'A':
      return {k::previous};
    case 'B':
      return {k::next};
    case 'C':
      return ctrl ? k::word_right : std::wstring{k::right};
    case 'D':
      return ctrl ? k::word_left : std::wstring{k::left};
    case 'H':
      return {k::line_start};
    case 'F':
      return {k::line_end};
    case '~':
      if (sequence.kind() != EscapeSequences::Kind::csi) return {};
      switch (key_number(parameters)) {
        case 1:
        case 7:
          return {k::line_start};
        case 4:
        case 8:
          return {k::line_end};
        case 3:
          return k::delete_next;
        default:
          return {};
      }
    default:
      return {};
  }
}

}  // namespace

void EditorKeys::add(char32_t c, std::vector<std::wstring>& keys) {
  switch (escapes_.take(c)) {
    case EscapeSequences::Step::inside:
      return;
    case EscapeSequences::Step::ended:
      if (std::wstring key = key_of(escapes_); !key.empty()) keys.push_back(std::move(key));
      return;
    case EscapeSequences::Step::text:
      if (printable(c) || editing_control(c)) keys.emplace_back(1, static_cast<wchar_t>(c));
      return;
  }
}

void EditorKeys::take(const char* bytes, size_t size, std::vector<std::wstring>& keys) {
  for (size_t i = 0; i < size; ++i) {
    char32_t decoded[2];
    const int n = decoder_.take(static_cast<unsigned char>(bytes[i]), decoded);
    for (int j = 0; j < n; ++j) add(decoded[j], keys);
  }
}
