#pragma once
// What the player typed or piped in, as text: UTF-8 decoded with every
// ill-formed sequence replaced, and a terminal's escape sequences (the
// cursor keys, Home, the function keys) found whole so that none of their
// bytes is taken for a letter. Both look at one byte or character at a
// time, so input that arrives in pieces reads as if it came at once.
#include <cstddef>
#include <string>

constexpr char32_t replacement_character = 0xFFFD;
constexpr char32_t escape_character = 0x1B;

// A character that text may hold: not a C0 or C1 control, not DEL.
bool printable(char32_t c);
void append_utf8(std::string& text, char32_t c);
std::string utf8_of(const std::wstring& text);

// UTF-8 to characters. An ill-formed sequence (its longest valid start, or
// one byte) becomes one U+FFFD, and the byte that broke it is read afresh.
class Utf8Decoder {
 public:
  // Takes one byte; returns how many characters it completes, in `out`:
  // none, one, or two (U+FFFD for a start this byte cannot go on, then the
  // byte's own).
  int take(unsigned char byte, char32_t out[2]);
  // The end of the input or of a line: true, with U+FFFD in `out`, when a
  // sequence was left unfinished.
  bool finish(char32_t& out);

 private:
  int start(unsigned char byte, char32_t& out);

  char32_t code_ = 0;
  int needed_ = 0;                          // continuation bytes still to come
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range the next one must be in
};

// Escape sequences among characters, as terminals send them for keys:
//   CSI  ESC [ (or U+009B), parameter and intermediate characters
//        (0x20 to 0x3F), one final character (0x40 to 0x7E): ESC [ 1 ; 5 D
//   SS3  ESC O (or U+008F) and one character: ESC O H
//   ESC  intermediates (0x20 to 0x2F), one final (0x30 to 0x7E): Alt+x
// A character that cannot go on an open sequence ends it unfinished (it is
// dropped, a lone ESC among them) and is read afresh.
class EscapeSequences {
 public:
  enum class Kind { csi, ss3, escape };
  enum class Step { text, inside, ended };
  // What `c` is: text, part of a sequence not yet ended, or the end of one
  // (kind(), parameters() and final_character() then describe it).
  Step take(char32_t c);
  bool open() const { return state_ != State::none; }
  void reset() { state_ = State::none; }

  Kind kind() const { return kind_; }
  // The parameter and intermediate characters, "1;5" in ESC [ 1 ; 5 D;
  // empty for a sequence too long to be a key's.
  const std::string& parameters() const { return parameters_; }
  char final_character() const { return final_; }

 private:
  enum class State { none, escape, escape_intermediate, csi, ss3 };
  Step begin(State state, Kind kind);
  Step end(char32_t c);
  Step abandon(char32_t c);

  static constexpr size_t longest_parameters = 16;
  State state_ = State::none;
  Kind kind_ = Kind::escape;
  std::string parameters_;
  bool too_long_ = false;
  char final_ = 0;
};

// Bytes as one line of text: valid UTF-8, escape sequences left out, each
// other control character (a line end among them) as U+FFFD.
std::string text_of_bytes(const std::string& bytes);
