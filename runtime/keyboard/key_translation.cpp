/*
 * Builds at compile time one 512-row table that gives a key's scan code and its result for each
 * modifier. Compact lists of printable keys, letters and extended keys are expanded by the
 * builder, and rows it doesn't fill stay all zero. Key intake fetches a row by key code, sends the
 * scan code on and queues the result that fits the modifiers held.
 */
#include "runtime/keyboard/key_translation.h"

#include <cstddef>

#include "runtime/keyboard/key_codes.h"

namespace {

// The two characters on one key share its scan code and its Ctrl and Alt
// results; with or without Shift the character itself is queued.
struct PrintableKey {
  char unshifted, shifted;
  uint8_t scan;
  int32_t ctrl, alt;
};

// Ctrl+2 gives 0x0300, which key intake queues as character 0 with scan 3. Ctrl+1 gives 0, so its
// scan code is still sent but nothing enters the key buffer.
constexpr PrintableKey printable_keys[] = {
    {'1', '!', 2, 0, 0x7800},    {'2', '@', 3, 0x0300, 0x7900}, {'3', '#', 4, 0, 0x7A00},
    {'4', '$', 5, 0, 0x7B00},    {'5', '%', 6, 0, 0x7C00},      {'6', '^', 7, 30, 0x7D00},
    {'7', '&', 8, 0, 0x7E00},    {'8', '*', 9, 0, 0x7F00},      {'9', '(', 10, 0, 0x8000},
    {'0', ')', 11, 0, 0x8100},   {'-', '_', 12, 31, 0x8200},    {'=', '+', 13, 0, 0x8300},
    {'[', '{', 26, 27, 0x1A00},  {']', '}', 27, 29, 0x1B00},    {';', ':', 39, 0, 0x2700},
    {'\'', '"', 40, 0, 0x2800},  {'`', '~', 41, 0, 0x2900},     {'\\', '|', 43, 28, 0x2B00},
    {',', '<', 51, 0, 0x3300},   {'.', '>', 52, 0, 0x3400},     {'/', '?', 53, 0, 0x3500},
};

// Indexed from A to Z, so the order must stay alphabetical: index 2 is C, scan code 46.
constexpr uint8_t letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct ExtendedKey {
  int32_t code;
  uint8_t scan;
  int32_t shift, ctrl, alt;
};

// F11 and F12 are listed here because their codes don't continue the 0x100 steps of F1 to F10.
// Shift leaves each of these keys its own code.
constexpr ExtendedKey extended_keys[] = {
    {key::f11, 87, 0x8500, 0x8900, 0x8B00},     {key::f12, 88, 0x8600, 0x8A00, 0x8C00},
    {key::home, 71, 0x4700, 0x7700, 0x9700},    {key::up, 72, 0x4800, 0x8D00, 0x9800},
    {key::page_up, 73, 0x4900, 0x8400, 0x9900}, {key::left, 75, 0x4B00, 0x7300, 0x9B00},
    {key::right, 77, 0x4D00, 0x7400, 0x9D00},   {key::end, 79, 0x4F00, 0x7500, 0x9F00},
    {key::down, 80, 0x5000, 0x9100, 0xA000},    {key::page_down, 81, 0x5100, 0x7600, 0xA100},
    {key::insert, 82, 0x5200, 0x9200, 0xA200},  {key::del, 83, 0x5300, 0x9300, 0xA300},
};

// The high byte picks the row: F1, 0x3B00, lands in row 59 + 256 = 315.
constexpr int extended_row(int32_t code) { return (code >> 8) + 256; }

constexpr KeyTranslationTable build_table() {
  KeyTranslationTable t{};
  t[8] = {14, 8, 8, 127, 0x0E00};
  t[9] = {15, 9, 0x0F00, 0x9400, 0};
  t[13] = {28, 13, 13, 10, 0};
  t[27] = {1, 27, 27, 27, 0};
  t[32] = {57, 32, 32, 32, 0};
  for (const PrintableKey& k : printable_keys)
    for (char c : {k.unshifted, k.shifted})
      t[static_cast<uint8_t>(c)] = {k.scan, c, c, k.ctrl, k.alt};
  // Ctrl yields the letter's place in the alphabet and Alt its scan code times 256: for C, 3 and
  // 0x2E00.
  for (int i = 0; i < 26; ++i) {
    const uint8_t scan = letter_scan[i];
    for (int c : {'A' + i, 'a' + i}) t[c] = {scan, c, c, i + 1, scan * 256};
  }
  for (int i = 0; i < 10; ++i) {
    const int32_t code = key::f1 + i * 0x100;
    // F10 is i = 9: scan code 68, Shift 0x5D00, Ctrl 0x6700, Alt 0x7100.
    t[extended_row(code)] = {static_cast<uint8_t>(59 + i), code, (0x54 + i) << 8, (0x5E + i) << 8,
                             (0x68 + i) << 8};
  }
  for (const ExtendedKey& k : extended_keys) t[extended_row(k.code)] = {k.scan, k.code, k.shift, k.ctrl, k.alt};
  return t;
}

}  // namespace

constexpr KeyTranslationTable key_translation_table_value = build_table();
const KeyTranslationTable key_translation_table = key_translation_table_value;

// The table is fixed at compile time; a few rows are checked here so a slip
// in the builder fails the build rather than a key press.
static_assert(key_translation_table_value['a'].scan == 30 && key_translation_table_value['a'].alt == 0x1E00);
static_assert(key_translation_table_value['Z'].ctrl == 26 && key_translation_table_value['Z'].scan == 44);
static_assert(key_translation_table_value[extended_row(key::f10)].alt == 0x7100);
// A zero scan code makes key intake queue such a character as it is, with scan 0.
static_assert(key_translation_table_value[1].scan == 0 && key_translation_table_value[128].scan == 0);

const KeyTranslation& translation_row(int32_t code) {
  if (key::is_character(code)) return key_translation_table[static_cast<std::size_t>(code)];
  // The mask keeps the high byte within 0 to 255, so the index can't pass row 511.
  return key_translation_table[static_cast<std::size_t>(extended_row(code & 0xFFFF))];
}
