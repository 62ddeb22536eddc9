#pragma once
// What a terminal key becomes for key intake. A terminal reports presses
// only, so every key turns into a press and, right after it, the matching
// release; held modifiers (Alt from an Esc prefix, Shift from the shifted
// function keys, Ctrl from control characters) wrap the key the same way.
#include <cstdint>
#include <vector>

struct TerminalKey {
  enum class Kind {
    character,  // value: a Unicode code point, or a control character 0-31/127
    extended,   // value: an extended key code of key_codes.h (arrows, Home ...)
    function,   // value: the function key number 1-24 (13-24 are Shift+F1-F12)
    back_tab,   // Shift+Tab
  };
  Kind kind = Kind::character;
  uint32_t value = 0;
  bool alt = false;  // the key came after an Esc prefix
};

struct IntakeStep {
  bool down;     // key_down when true, key_up otherwise
  int32_t code;  // a code of key_codes.h
  friend bool operator==(const IntakeStep&, const IntakeStep&) = default;
};

// The intake calls for one key, in order; empty for keys that do nothing
// here (Alt+Enter, unknown control characters, characters outside the PC
// character set).
std::vector<IntakeStep> intake_steps(const TerminalKey& key);

// The code page 437 character for a Unicode code point, or -1 when the PC
// character set has none.
int32_t unicode_to_cp437(uint32_t code_point);

// Ctrl+C in a raw terminal: Break for key intake.
inline constexpr uint32_t terminal_interrupt_character = 3;

// Hands the steps to key intake.
void apply_intake_steps(const std::vector<IntakeStep>& steps);
