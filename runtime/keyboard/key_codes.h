#pragma once
// Key codes: 1-255 characters, multiples of 256 extended keys, and the
// codes above 65535 for modifier, lock and state keys.
#include <cstdint>

namespace key {
inline constexpr int32_t pause = 100019;
inline constexpr int32_t num_lock = 100300;      // in the keys-down list while Num Lock is on
inline constexpr int32_t caps_lock = 100301;     // in the keys-down list while Caps Lock is on
inline constexpr int32_t scroll_lock_key = 100302;
inline constexpr int32_t shift_right = 100303;
inline constexpr int32_t shift_left = 100304;
inline constexpr int32_t ctrl_right = 100305;
inline constexpr int32_t ctrl_left = 100306;
inline constexpr int32_t alt_right = 100307;
inline constexpr int32_t alt_left = 100308;
inline constexpr int32_t sys_req = 100317;
inline constexpr int32_t break_key = 100318;
inline constexpr int32_t scroll_lock_on = 200011;  // a state kept in the keys-down list
inline constexpr int32_t insert_on = 200012;       // a state kept in the keys-down list
inline constexpr int32_t nul_character = 200013;   // a key event with code 0

// Characters with a meaning of their own to key intake.
inline constexpr int32_t enter = 13;
inline constexpr int32_t rubout = 127;             // arrives from the window as the Delete key

// Extended keys: the PC extended key code, scan code times 256.
inline constexpr int32_t f1 = 0x3B00;              // F2..F10 follow at 0x100 steps
inline constexpr int32_t f10 = 0x4400;
inline constexpr int32_t f11 = 0x8500;
inline constexpr int32_t f12 = 0x8600;
inline constexpr int32_t home = 0x4700;
inline constexpr int32_t up = 0x4800;
inline constexpr int32_t page_up = 0x4900;
inline constexpr int32_t left = 0x4B00;
inline constexpr int32_t right = 0x4D00;
inline constexpr int32_t end = 0x4F00;
inline constexpr int32_t down = 0x5000;
inline constexpr int32_t page_down = 0x5100;
inline constexpr int32_t insert = 0x5200;
inline constexpr int32_t del = 0x5300;

inline constexpr bool is_character(int32_t code) { return code >= 0 && code <= 255; }
inline constexpr bool is_extended(int32_t code) { return code >= 256 && code <= 65535; }
}  // namespace key
