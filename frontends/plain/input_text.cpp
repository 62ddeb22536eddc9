/*
 * Turns terminal bytes into characters, sorts those characters into text and escape sequences, and
 * writes characters back as UTF-8. Bytes go through Utf8Decoder first, and each character it
 * yields goes to EscapeSequences::take, which tells text from parts of a sequence. Both keep their
 * state between calls, so input may be split anywhere. text_of_bytes runs the whole chain over one
 * string with a decoder and sequence reader of its own.
 */
#include "frontends/plain/input_text.h"

namespace {

constexpr char32_t csi_character = 0x9B;
constexpr char32_t ss3_character = 0x8F;

bool in_range(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

}  // namespace

bool printable(char32_t c) { return c >= 0x20 && c != 0x7F && !in_range(c, 0x80, 0x9F); }

void append_utf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8_of(const std::wstring& text) {
  std::string out;
  // Each wchar_t is taken as a whole character, which relies on it being 32 bits wide.
  for (wchar_t c : text) append_utf8(out, static_cast<char32_t>(c));
  return out;
}

// --- UTF-8 ---------------------------------------------------------------------------

// The ranges of the second byte keep out overlong forms, surrogates and
// anything past U+10FFFF.
int Utf8Decoder::start(unsigned char byte, char32_t& out) {
  low_ = 0x80;
  high_ = 0xBF;
  if (byte < 0x80) {
    out = byte;
    return 1;
  }
  if (in_range(byte, 0xC2, 0xDF)) {
    needed_ = 1;
    code_ = byte & 0x1F;
  } else if (in_range(byte, 0xE0, 0xEF)) {
    needed_ = 2;
    code_ = byte & 0x0F;
    // E0 9F BF would spell U+07FF, which two bytes already hold, so the second byte starts at A0
    // here.
    if (byte == 0xE0) low_ = 0xA0;
    if (byte == 0xED) high_ = 0x9F;
  } else if (in_range(byte, 0xF0, 0xF4)) {
    needed_ = 3;
    code_ = byte & 0x07;
    if (byte == 0xF0) low_ = 0x90;
    if (byte == 0xF4) high_ = 0x8F;
  } else {
    out = replacement_character;
    return 1;
  }
  return 0;
}

int Utf8Decoder::take(unsigned char byte, char32_t out[2]) {
  if (needed_ == 0) return start(byte, out[0]);
  if (in_range(byte, low_, high_)) {
    // For E2 82 AC, code_ goes from 0x2 to 0x82 to 0x20AC. The narrowed range applies to the
    // second byte only, so it is widened again here.
    code_ = (code_ << 6) | (byte & 0x3F);
    low_ = 0x80;
    high_ = 0xBF;
    if (--needed_ > 0) return 0;
    out[0] = code_;
    return 1;
  }
  // Cleared before start(), which leaves needed_ alone for ASCII and for bytes that cannot lead.
  // E2 41 gives U+FFFD and 'A'; E2 C3 gives only U+FFFD, with C3 now open.
  needed_ = 0;
  out[0] = replacement_character;
  return 1 + start(byte, out[1]);
}

bool Utf8Decoder::finish(char32_t& out) {
  if (needed_ == 0) return false;
  needed_ = 0;
  out = replacement_character;
  return true;
}

// --- escape sequences ----------------------------------------------------------------

EscapeSequences::Step EscapeSequences::begin(State state, Kind kind) {
  state_ = state;
  kind_ = kind;
  parameters_.clear();
  too_long_ = false;
  return Step::inside;
}

EscapeSequences::Step EscapeSequences::end(char32_t c) {
  state_ = State::none;
  final_ = static_cast<char>(c);
  if (too_long_) parameters_.clear();
  return Step::ended;
}

EscapeSequences::Step EscapeSequences::abandon(char32_t c) {
  // With no sequence open, take() goes no deeper than this one call. After ESC ESC the first is
  // dropped and the second opens a new sequence.
  state_ = State::none;
  return take(c);
}

EscapeSequences::Step EscapeSequences::take(char32_t c) {
  auto keep = [this](char32_t p) {
    // Past the limit only the flag changes, so an endless sequence takes no more memory yet is
    // still consumed up to its final character.
    if (parameters_.size() < longest_parameters)
      parameters_ += static_cast<char>(p);
    else
      too_long_ = true;
    return Step::inside;
  };
  switch (state_) {
    case State::none:
      if (c == escape_character) return begin(State::escape, Kind::escape);
      if (c == csi_character) return begin(State::csi, Kind::csi);
      if (c == ss3_character) return begin(State::ss3, Kind::ss3);
      return Step::text;
    case State::escape:
      // '[' and 'O' also lie in the range of finals below, so they must be tested first.
      if (c == '[') return begin(State::csi, Kind::csi);
      if (c == 'O') return begin(State::ss3, Kind::ss3);
      if (in_range(c, 0x20, 0x2F)) {
        state_ = State::escape_intermediate;
        return keep(c);
      }
      if (in_range(c, 0x30, 0x7E)) return end(c);
      return abandon(c);
    case State::escape_intermediate:
      if (in_range(c, 0x20, 0x2F)) return keep(c);
      if (in_range(c, 0x30, 0x7E)) return end(c);
      return abandon(c);
    case State::csi:
      if (in_range(c, 0x20, 0x3F)) return keep(c);
      if (in_range(c, 0x40, 0x7E)) return end(c);
      return abandon(c);
    case State::ss3:
      if (in_range(c, 0x20, 0x7E)) return end(c);
      return abandon(c);
  }
  return Step::text;
}

std::string text_of_bytes(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  Utf8Decoder decoder;
  EscapeSequences escapes;
  auto add = [&](char32_t c) {
    if (escapes.take(c) == EscapeSequences::Step::text) append_utf8(text, printable(c) ? c : replacement_character);
  };
  for (char byte : bytes) {
    char32_t decoded[2];
    const int n = decoder.take(static_cast<unsigned char>(byte), decoded);
    for (int i = 0; i < n; ++i) add(decoded[i]);
  }
  // A character cut off at the end still counts as one U+FFFD; an escape sequence left open adds
  // nothing.
  char32_t last;
  if (decoder.finish(last)) add(last);
  return text;
}
