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
inline constexpr int32_t insert = 0x5200;
}  // namespace key
