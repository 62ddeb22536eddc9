// The plain stream's input: bytes in, lines and keys out.
//
// Every input is read three ways. As it is: each line is valid UTF-8, at
// most max_line_bytes long, and holds no control character (so no ESC and
// no C1 control), and the lines are the same however the bytes are cut
// into reads. As text made of it: letters, spaces, CR and LF with escape
// sequences of every kind put between them, whose lines must be exactly
// those of the text alone, split at CR, LF and CRLF and cut at the limit
// (a sequence that left anything behind would show). And as a terminal's
// keys: each key one the editor knows, the same however the reads fall.
//
// The first byte seeds the lengths of the reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/plain/editor_keys.h"
#include "frontends/plain/line_reader.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.c_str());
  std::abort();
}

// The lengths of successive reads: 1 to 16 bytes, from a small generator.
class Reads {
 public:
  explicit Reads(uint8_t seed) : state_(seed * 2654435761u + 1) {}
  size_t next() {
    state_ = state_ * 1103515245u + 12345u;
    return 1 + (state_ >> 16) % 16;
  }

 private:
  uint32_t state_;
};

void check_line(const std::string& line);

// Lines one after another, each ended by LF (no line holds one), and
// whether each was cut. The buffers are kept from one input to the next:
// with the sanitizers, allocations cost more than the parsing.
struct Lines {
  std::string text;
  std::string cut;
  void clear() {
    text.clear();
    cut.clear();
  }
  void add(const std::string& line, bool was_cut) {
    text += line;
    text += '\n';
    cut += was_cut ? 'c' : '-';
  }
  bool operator==(const Lines&) const = default;
};

void split(const std::string& input, Reads* reads, Lines& lines) {
  LineSplitter splitter;
  lines.clear();
  size_t at = 0;
  while (at < input.size()) {
    const size_t piece = reads != nullptr ? std::min(reads->next(), input.size() - at) : input.size() - at;
    const size_t end = at + piece;
    while (at < end) {
      at += splitter.take(input.data() + at, end - at);
      if (splitter.line_ready()) {
        const std::string line = splitter.take_line();
        check_line(line);
        lines.add(line, splitter.cut());
      }
    }
  }
  splitter.finish();
  if (splitter.line_ready()) {
    const std::string line = splitter.take_line();
    check_line(line);
    lines.add(line, splitter.cut());
  }
}

// Well-formed UTF-8 with no control character, checked apart from the
// decoder under test.
void check_line(const std::string& line) {
  if (line.size() > max_line_bytes) fail("line longer than the limit", std::to_string(line.size()));
  for (size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    uint32_t c = 0;
    size_t length = 1;
    if (lead < 0x80) {
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      c = lead & 0x1F;
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      c = lead & 0x0F;
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      c = lead & 0x07;
      length = 4;
    } else {
      fail("not a UTF-8 lead byte", line);
    }
    if (i + length > line.size()) fail("a character cut short", line);
    for (size_t j = 1; j < length; ++j) {
      const auto b = static_cast<unsigned char>(line[i + j]);
      if ((b & 0xC0) != 0x80) fail("not a continuation byte", line);
      c = (c << 6) | (b & 0x3F);
    }
    const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < shortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) fail("not a character", line);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) fail("a control character in a line", line);
    i += length;
  }
}

// The lines of plain text (printable ASCII, CR, LF), as a player would count them.
void lines_of_text(const std::string& text, Lines& lines) {
  lines.clear();
  std::string line;
  auto push = [&] {
    lines.add(line.substr(0, max_line_bytes), line.size() > max_line_bytes);
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      push();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) push();
}

// An escape sequence of one of the forms a terminal sends, built from the
// bytes at `at`.
std::string sequence_from(const uint8_t* data, size_t size, size_t& at) {
  auto next = [&] { return at < size ? data[at++] : uint8_t{0}; };
  auto in = [](uint8_t b, int low, int high) { return static_cast<char>(low + b % (high - low + 1)); };
  std::string s;
  const uint8_t kind = next() % 6;
  if (kind == 0 || kind == 4) {  // CSI: 7-bit or 8-bit introducer, parameters, final
    s = kind == 0 ? "\x1b[" : "\xC2\x9B";
    for (int n = next() % 6; n > 0; --n) s += in(next(), 0x20, 0x3F);
    s += in(next(), 0x40, 0x7E);
  } else if (kind == 1 || kind == 5) {  // SS3 and its character
    s = kind == 1 ? "\x1bO" : "\xC2\x8F";
    s += in(next(), 0x20, 0x7E);
  } else if (kind == 2) {  // ESC and a final: Alt with a key
    char final = in(next(), 0x30, 0x7E);
    if (final == '[' || final == 'O') final = 'x';
    s = std::string("\x1b") + final;
  } else {  // ESC, intermediates, a final
    s = "\x1b";
    for (int n = 1 + next() % 3; n > 0; --n) s += in(next(), 0x20, 0x2F);
    s += in(next(), 0x30, 0x7E);
  }
  return s;
}

Lines whole, in_reads;

void check_raw(const std::string& input, uint8_t seed) {
  split(input, nullptr, whole);
  Reads reads(seed);
  split(input, &reads, in_reads);
  if (in_reads != whole) fail("lines change with the reads");
}

// Text of letters, spaces, CR and LF from the bytes, with sequences put
// between its characters (never between the CR and LF of a CRLF).
void check_sequences_leave_nothing(const uint8_t* data, size_t size, uint8_t seed) {
  struct Piece {
    char c = 0;
    std::string sequence;
  };
  static std::vector<Piece> pieces;
  static std::string text, with_sequences;
  pieces.clear();
  text.clear();
  with_sequences.clear();
  for (size_t at = 0; at < size;) {
    const uint8_t b = data[at++];
    if (b % 4 == 0) {
      pieces.push_back({0, sequence_from(data, size, at)});
      continue;
    }
    const uint8_t pick = b % 23;
    const char c = pick == 0 ? '\r' : pick == 1 ? '\n' : pick == 2 ? ' ' : static_cast<char>('a' + b % 26);
    pieces.push_back({c, {}});
    text += c;
  }
  char last = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].c != 0) {
      with_sequences += last = pieces[i].c;
      continue;
    }
    size_t next = i;
    while (next < pieces.size() && pieces[next].c == 0) ++next;
    if (last == '\r' && next < pieces.size() && pieces[next].c == '\n') continue;
    with_sequences += pieces[i].sequence;
  }
  static Lines expected;
  lines_of_text(text, expected);
  split(with_sequences, nullptr, whole);
  if (whole != expected) fail("a sequence left something behind", with_sequences);
  Reads reads(seed);
  split(with_sequences, &reads, in_reads);
  if (in_reads != expected) fail("lines with sequences change with the reads", with_sequences);
}

void keys_of(const std::string& input, Reads* reads, std::vector<std::wstring>& keys) {
  EditorKeys parser;
  keys.clear();
  for (size_t at = 0; at < input.size();) {
    const size_t piece = reads != nullptr ? std::min(reads->next(), input.size() - at) : input.size() - at;
    parser.take(input.data() + at, piece, keys);
    at += piece;
  }
}

bool known_key(const std::wstring& key) {
  namespace k = editor_key;
  if (key == k::delete_next || key == k::word_left || key == k::word_right || key == k::delete_word) return true;
  if (key.size() != 1) return false;
  const wchar_t c = key[0];
  if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)) return true;
  for (wchar_t control : {0x01, 0x02, 0x04, 0x05, 0x06, 0x08, 0x0A, 0x0B, 0x0D, 0x0E, 0x10, 0x14, 0x15, 0x17, 0x19, 0x7F})
    if (c == control) return true;
  return false;
}

void check_keys(const std::string& input, uint8_t seed) {
  static std::vector<std::wstring> keys, keys_in_reads;
  keys_of(input, nullptr, keys);
  for (const std::wstring& key : keys)
    if (!known_key(key)) fail("a key the editor should not get");
  Reads reads(seed);
  keys_of(input, &reads, keys_in_reads);
  if (keys_in_reads != keys) fail("keys change with the reads");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t seed = data[0];
  static std::string input;
  input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  check_raw(input, seed);
  check_sequences_leave_nothing(data + 1, size - 1, seed);
  check_keys(input, seed);
  return 0;
}
