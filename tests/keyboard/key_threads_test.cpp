// Key intake on one thread, the program side reading on another: nothing
// lost or doubled while the buffer never overflows. Meant to run clean
// under ThreadSanitizer as well.
#include <atomic>
#include <thread>

#include "keyboard_fixture.h"
#include "runtime/strings/string_storage.h"
#include "support/lockstep.h"

namespace keyboard_tests {
namespace {

using KeyThreadsTest = KeyboardTest;

// Letters and an extended key, so both string lengths cross threads.
int32_t key_number(int i) { return i % 5 == 4 ? key::f1 + (i % 10 / 5) * 0x100 : 'a' + i % 26; }

std::string expected_inkey(int32_t code) {
  if (code < 256) return std::string(1, static_cast<char>(code));
  return std::string{'\0', static_cast<char>(code >> 8)};
}

TEST_F(KeyThreadsTest, IntakeAndReaderOnTwoThreads) {
  string_storage_startup();
  constexpr int keys = 2000;  // 4000 key events stay below the event queue's capacity

  std::atomic<bool> intake_done{false};
  std::thread intake([&intake_done] {
    for (int i = 0; i < keys; ++i) {
      // The first half goes in lock-step, so the reader is polling when each
      // key is published; the second half runs ahead and keeps the buffer
      // nearly full. Never beyond capacity: a full buffer drops keys by design.
      const int room = i < keys / 2 ? 1 : key_buffer_capacity - 1;
      while (key_buffer_count() >= room) std::this_thread::yield();
      key_down(key_number(i));
      key_up(key_number(i));
    }
    intake_done.store(true);
  });

  std::vector<std::string> typed;
  std::vector<int32_t> events;
  const uint32_t base = temp_count();
  // Read until intake has finished and a whole pass finds nothing more, so
  // a lost key fails the test instead of hanging it.
  for (;;) {
    const bool finished = intake_done.load();
    bool found = false;
    const StringDescriptor* s = rt_inkey();
    if (s->length > 0) {
      typed.emplace_back(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
      found = true;
    }
    rt_temp_cleanup(base, 0);
    while (int32_t v = rt_key_event()) {
      events.push_back(v);
      found = true;
    }
    if (finished && !found) break;
  }
  intake.join();

  ASSERT_EQ(typed.size(), static_cast<size_t>(keys));
  ASSERT_EQ(events.size(), static_cast<size_t>(2 * keys));
  for (int i = 0; i < keys; ++i) {
    ASSERT_EQ(typed[static_cast<size_t>(i)], expected_inkey(key_number(i))) << i;
    ASSERT_EQ(events[static_cast<size_t>(2 * i)], key_number(i)) << i;
    ASSERT_EQ(events[static_cast<size_t>(2 * i + 1)], -key_number(i)) << i;
  }
  EXPECT_EQ(rt_inkey()->length, 0);
  EXPECT_EQ(rt_key_event(), 0);
  rt_temp_cleanup(base, 0);
}

// Two intake threads flood 100,000 keys with nobody reading, as the window
// and the X11 watcher can deliver at the same moment. Each queue keeps what
// it is meant to keep (the newest 8191 events, the first 15 keys, the newest
// 256 scan codes) and within that every thread's keys are whole and in
// order: two pushes taking one slot would show as a missing press or release.
TEST_F(KeyThreadsTest, FloodFromTwoIntakeThreadsKeepsWhatEachQueueShouldInOrder) {
  constexpr int per_thread = 50000;
  auto flood = [](char first, int span) {
    for (int i = 0; i < per_thread; ++i) {
      key_down(first + i % span);
      key_up(first + i % span);
    }
  };
  std::thread letters(flood, 'a', 26), digits(flood, '0', 10);
  letters.join();
  digits.join();

  const std::vector<int32_t> events = take_events();
  ASSERT_EQ(events.size(), KeyEventQueue::slots - 1);
  // Within one thread's events: a press, then its release, then the next key.
  auto check_order = [&](char first, int span) {
    int32_t last = 0;
    size_t seen = 0;
    for (int32_t v : events) {
      const int32_t code = v < 0 ? -v : v;
      if (code < first || code >= first + span) continue;
      if (last != 0) {
        const int32_t expected = last > 0 ? -last : first + (-last - first + 1) % span;
        ASSERT_EQ(v, expected) << "after " << last << " at " << seen;
      }
      last = v;
      ++seen;
    }
  };
  check_order('a', 26);
  check_order('0', 10);

  // The key buffer took the first 15 keys that came and dropped the rest.
  const std::vector<Pair> kept = take_buffer();
  ASSERT_EQ(kept.size(), static_cast<size_t>(key_buffer_capacity));
  int letters_kept = 0, digits_kept = 0;
  for (const Pair& p : kept) {
    if (p.character >= 'a' && p.character <= 'z')
      EXPECT_EQ(p.character, 'a' + letters_kept++ % 26);
    else
      EXPECT_EQ(p.character, '0' + digits_kept++ % 10);
  }

  // The scan-code queue is full and holds only these keys' make and break codes.
  int scan_codes = 0;
  std::lock_guard<std::mutex> hold(keyboard.scan_code_queue.mutex);
  scan_codes = static_cast<int>(keyboard.scan_code_queue.count);
  EXPECT_EQ(scan_codes, static_cast<int>(ScanCodeQueue::capacity));
  for (int i = 0; i < scan_codes; ++i) {
    const int make = keyboard.scan_code_queue.bytes[i] & 0x7F;
    EXPECT_TRUE((make >= 2 && make <= 11) || (make >= 16 && make <= 50)) << make;
  }
}

// The control thread's lock-key sync and a key press on another thread, in
// lock-step rounds: whatever the interleaving, once both are done the flag
// byte at 0x417 shows the Shift that is down and the Caps Lock the sync
// set. A sync that wrote flags computed before the press hid the Shift (a
// few rounds in 40,000 on a busy two-core machine).
TEST_F(KeyThreadsTest, LockSyncNeverOverwritesAConcurrentKeyWithStaleFlags) {
#ifdef GF_SANITIZED_BUILD
  constexpr int rounds = 1000;
#else
  constexpr int rounds = 10000;
#endif
  Lockstep barrier(true);
  std::thread control([&] {
    for (int i = 1; i <= rounds; ++i) {
      barrier.wait(2 * i - 1);
      sync_lock_states({.scroll = false, .caps = i % 2 == 1, .num = false});
      barrier.wait(2 * i);
    }
  });
  int stale = 0;
  for (int i = 1; i <= rounds; ++i) {
    barrier.wait(2 * i - 1);
    key_down(key::shift_left);
    barrier.wait(2 * i);
    const uint8_t flags = flag_byte(mem::keyboard_flags1);
    const bool caps = i % 2 == 1;
    if ((flags & 0x02) == 0 || ((flags & 0x40) != 0) != caps) ++stale;
    key_up(key::shift_left);
  }
  control.join();
  EXPECT_EQ(stale, 0) << "rounds that ended with flag bytes older than the keys down";
}

}  // namespace
}  // namespace keyboard_tests
