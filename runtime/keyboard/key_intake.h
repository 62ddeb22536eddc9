#pragma once
// Key intake: every key press and release enters here, from the window's
// callbacks, from the control thread's lock-key sync and from start-up.
// Codes are those of key_codes.h; 0 stands for the NUL character.
#include <cstdint>

void key_down(int32_t code);
void key_up(int32_t code);

// The lock keys as the operating system reports them (the control thread's
// sync). What differs from the keys-down list is mended under the same lock
// as a key press, so a key that arrives meanwhile is never overwritten with
// flag bytes computed before it.
struct LockStates {
  bool scroll = false, caps = false, num = false;
};
void sync_lock_states(const LockStates& system);
