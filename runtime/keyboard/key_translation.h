#pragma once
// How a key becomes a (character, scan code) pair for the BIOS key buffer,
// by which modifier is held. Rows 0-255 are characters, rows 256-511 the
// extended keys by (code / 256) + 256.
#include <array>
#include <cstdint>

struct KeyTranslation {
  uint8_t scan = 0;     // make code; 0 = the key is not translated
  int32_t normal = 0;   // each result: a character 1-255, an extended code
  int32_t shift = 0;    // (multiple of 256, queued as 0 and code / 256) or
  int32_t ctrl = 0;     // 0 for nothing queued
  int32_t alt = 0;
};

inline constexpr int translation_rows = 512;
using KeyTranslationTable = std::array<KeyTranslation, translation_rows>;

extern const KeyTranslationTable key_translation_table;

// The row of a character (0-255) or an extended code (256-65535).
const KeyTranslation& translation_row(int32_t code);
