#pragma once
// Key intake: every key press and release enters here, from the window's
// callbacks, from the control thread's lock-key sync and from start-up.
// Codes are those of key_codes.h; 0 stands for the NUL character.
#include <cstdint>

void key_down(int32_t code);
void key_up(int32_t code);
