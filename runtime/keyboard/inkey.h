#pragma once
// INKEY$ and the key-event function: the program thread's two ways to read
// the keyboard without waiting.
#include <cstdint>

#include "runtime/strings/string_descriptor.h"

// The oldest key in the BIOS key buffer as a new temporary: one byte for a
// character (also for the NUL key), two (0, scan code) for an extended key,
// empty when no key is waiting or an error is pending.
StringDescriptor* rt_inkey();

// The next key-event value: a press as its code, a release as the negative
// code; 0 when none is waiting.
int32_t rt_key_event();

// A program that polls INKEY$ back to back while no key comes is waiting
// for a key: after a short burst of plain yields, each further empty poll
// sleeps a little longer, up to inkey_max_sleep_ms, so a key wait does not
// keep a core busy. The sleeps are on the program's wake bell, which every
// key press and every line-event request rings: a key ends the sleep at
// once, however long it was meant to be. Any key found, or program work
// between polls, starts over with plain yields.
inline constexpr int inkey_yield_polls = 64;    // empty polls that only yield
inline constexpr int inkey_max_sleep_ms = 100;  // longest sleep of one poll

// What the program found when it looked at the keyboard, for a front end
// that must know when the program waits for the player (the plain stream,
// transcripts). Called on the program thread; set before the threads start.
// `key_wait` is the runtime saying it now waits for a key itself (END's
// prompt): its polls are 100 ms apart, so a wait read from the polls alone
// would be seen too late when the player answers at once.
enum class KeyboardPoll { inkey_empty, inkey_key, event_empty, event_key, key_wait };
void set_keyboard_poll_observer(void (*observer)(KeyboardPoll poll));
void report_key_wait();

// Tests: forget the polling history.
void inkey_reset_polling();
