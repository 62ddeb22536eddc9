#include "runtime/keyboard/inkey.h"

#include <algorithm>

#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/key_buffer.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/platform/clock.h"
#include "runtime/strings/string_storage.h"

namespace {

// Program thread only.
struct InkeyPolling {
  // clock_ms when the last poll that found nothing returned; -1 after a
  // poll that found a key.
  int64_t empty_return_ms = -1;
  int32_t empty_streak = 0;  // back-to-back empty polls so far
  // The wake bell's generation read before the last poll looked at the
  // buffer: a key that came after that look ends the next sleep at once.
  uint64_t bell_seen = 0;
  // Polls that may follow a key-event read that found an event without any
  // pause: the program is working through keys, not waiting for one. A
  // handful, not a state: a key wait that polls only INKEY$ after the last
  // event must still back off.
  int32_t unpaused_polls = 0;
};

InkeyPolling polling;
void (*poll_observer)(KeyboardPoll) = nullptr;  // program thread

void tell_observer(KeyboardPoll poll) {
  if (poll_observer) poll_observer(poll);
}

// A poll that comes within this long of the previous empty one is part of
// a busy polling loop; a program doing real work between polls is not
// slowed down.
constexpr int64_t back_to_back_ms = 1;
constexpr int32_t streak_limit = 1 << 20;
// A flush loop polls INKEY$ once or twice for each event it reads.
constexpr int32_t unpaused_polls_per_event = 4;

// Plain yields first, then 1, 2 and finally inkey_max_sleep_ms per poll.
// The longest sleep is reached after about 0.1 s of waiting, so the gaps
// of ordinary typing still get the quicker polls.
int backoff_sleep_ms(int32_t streak) {
  if (streak < inkey_yield_polls) return 0;
  if (streak < inkey_yield_polls + 32) return 1;
  if (streak < inkey_yield_polls + 64) return 2;
  return inkey_max_sleep_ms;
}

void pause_before_poll() {
  // Not even a yield: on a machine whose cores are busy, each yield can give
  // the core away for a millisecond or more, and a flush through a full
  // event queue polls INKEY$ thousands of times.
  if (polling.unpaused_polls > 0) {
    --polling.unpaused_polls;
    return;
  }
  const int64_t now = clock_ms();
  const bool back_to_back = polling.empty_return_ms >= 0 && now - polling.empty_return_ms <= back_to_back_ms;
  polling.empty_streak = back_to_back ? std::min(polling.empty_streak + 1, streak_limit) : 0;
  const int ms = backoff_sleep_ms(polling.empty_streak);
  if (ms == 0)
    sleep_ms(0);
  else
    shared_flags.program_wake.sleep_ms(ms, polling.bell_seen);
}

}  // namespace

StringDescriptor* rt_inkey() {
  if (error_pending()) return rt_string_new(0, true);
  pause_before_poll();
  polling.bell_seen = shared_flags.program_wake.generation();
  StringDescriptor* s = rt_string_new(2, true);
  KeyPair pair;
  if (!key_buffer_take(pair)) {
    s->length = 0;
    polling.empty_return_ms = clock_ms();
    tell_observer(KeyboardPoll::inkey_empty);
    return s;
  }
  polling.empty_return_ms = -1;
  tell_observer(KeyboardPoll::inkey_key);
  s->data[0] = pair.character;
  s->data[1] = pair.scan;
  // Character 0 with a scan code is an extended key; (0, 0) is the NUL key.
  s->length = pair.character == 0 && pair.scan != 0 ? 2 : 1;
  return s;
}

int32_t rt_key_event() {
  // Only the low 32 bits carry the value; the high half is always 0 here.
  const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(key_event_pop()));
  // A loop that reads key events beside INKEY$, as a flush of waiting keys
  // does, is working through keys, not waiting for one: backing off there
  // would cost up to inkey_max_sleep_ms for each of thousands of events.
  if (value != 0) {
    polling = InkeyPolling{};
    polling.unpaused_polls = unpaused_polls_per_event;
  }
  tell_observer(value != 0 ? KeyboardPoll::event_key : KeyboardPoll::event_empty);
  return value;
}

void set_keyboard_poll_observer(void (*observer)(KeyboardPoll poll)) { poll_observer = observer; }

void report_key_wait() { tell_observer(KeyboardPoll::key_wait); }

void inkey_reset_polling() { polling = InkeyPolling{}; }
