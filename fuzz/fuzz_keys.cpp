// Random key presses and releases, with modifiers, locks and the keys the
// runtime takes for itself, mixed with reads from the program side. After
// every call: the KeyBuffer's head and tail are slot offsets 30 to 60, at
// most 15 keys wait, a press queues at most one key and a release none,
// the keys-down list holds no code twice and follows each Shift, Ctrl and
// Alt, and the three flag bytes are those of the keys-down list as it was at
// the last moment key intake had to bring them up to date.
#include <algorithm>
#include <mutex>
#include <vector>

#include "fuzz_support.h"
#include "runtime/core/low_memory.h"
#include "runtime/keyboard/full_screen_request.h"
#include "runtime/keyboard/inkey.h"
#include "runtime/keyboard/key_buffer.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/lifecycle/timing.h"
#include "tests/support/keyboard_reset.h"

namespace {

constexpr int32_t named_codes[] = {
    key::shift_left, key::shift_right, key::ctrl_left, key::ctrl_right, key::alt_left, key::alt_right,
    key::caps_lock, key::num_lock, key::scroll_lock_key, key::pause, key::break_key, key::sys_req,
    key::insert, key::del, key::enter, 0, key::nul_character, 8, 9, 27, 32, 'a', 'A', '1', '2', '6', '-',
    key::f1, key::f10, key::f11, key::f12, key::up, key::down, key::left, key::right, key::home, key::end,
    key::page_up, key::page_down, 0x4500, 0x0F00};
constexpr int named_count = static_cast<int>(sizeof named_codes / sizeof named_codes[0]);

std::vector<int32_t> keys_down() {
  std::lock_guard<std::mutex> hold(keyboard.keys_down_mutex);
  return keyboard.keys_down_list;
}

bool listed(const std::vector<int32_t>& list, int32_t code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

// The flag bytes for a keys-down list, from the BIOS layout.
struct Flags {
  uint8_t f1, f2, f3;
  bool operator==(const Flags&) const = default;
};

Flags flags_for(const std::vector<int32_t>& list) {
  auto down = [&](int32_t code) { return listed(list, code); };
  Flags f{0, 0, 0x10};
  f.f1 = static_cast<uint8_t>((down(key::shift_right) ? 0x01 : 0) | (down(key::shift_left) ? 0x02 : 0) |
                              (down(key::ctrl_left) || down(key::ctrl_right) ? 0x04 : 0) |
                              (down(key::alt_left) || down(key::alt_right) ? 0x08 : 0) |
                              (down(key::scroll_lock_on) ? 0x10 : 0) | (down(key::num_lock) ? 0x20 : 0) |
                              (down(key::caps_lock) ? 0x40 : 0) | (down(key::insert_on) ? 0x80 : 0));
  f.f2 = static_cast<uint8_t>((down(key::ctrl_left) ? 0x01 : 0) | (down(key::alt_left) ? 0x02 : 0) |
                              (down(key::sys_req) ? 0x04 : 0) | (down(key::pause) ? 0x08 : 0) |
                              (down(key::scroll_lock_key) ? 0x10 : 0) | (down(key::insert) ? 0x80 : 0));
  f.f3 = static_cast<uint8_t>(0x10 | (down(key::ctrl_right) ? 0x01 : 0) | (down(key::alt_right) ? 0x02 : 0));
  return f;
}

Flags flag_bytes() {
  return {peek_shared(mem::keyboard_flags1), peek_shared(mem::keyboard_flags2), peek_shared(mem::keyboard_flags3)};
}

bool modifier_or_lock(int32_t code) {
  switch (code) {
    case key::shift_left: case key::shift_right: case key::ctrl_left: case key::ctrl_right:
    case key::alt_left: case key::alt_right: case key::caps_lock: case key::num_lock:
    case key::scroll_lock_key:
      return true;
    default:
      return false;
  }
}


void check_buffer() {
  const uint8_t head = peek_shared(mem::key_buffer_head), tail = peek_shared(mem::key_buffer_tail);
  for (uint8_t offset : {head, tail})
    FUZZ_CHECK(offset >= key_buffer_first && offset <= key_buffer_end - 2 && offset % 2 == 0,
               "head %d, tail %d", head, tail);
  const int count = key_buffer_count();
  FUZZ_CHECK(count >= 0 && count <= key_buffer_capacity, "%d keys waiting", count);
  FUZZ_CHECK(count == ((tail - head + 32) % 32) / 2, "count %d, head %d, tail %d", count, head, tail);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::abort_on_process_exit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzz::Input in(data, size);
  reset_keyboard();
  Flags expected = flags_for(keys_down());
  FUZZ_CHECK(flag_bytes() == expected, "flags wrong after a reset");

  while (!in.empty()) {
    const uint8_t op = in.u8();
    int32_t code = named_codes[in.u8() % named_count];
    if (op & 0x40) code = (op & 0x80) ? in.u8() : in.u8() << 8;  // any character or extended code
    const int before = key_buffer_count();
    const std::vector<int32_t> list_before = keys_down();
    switch (op % 4) {
      case 0:
      case 1: {
        // Presses key intake uses up itself leave the flags alone. An Insert
        // press brings them up to date, as the "Insert key held" bit changes.
        std::vector<int32_t> list = list_before;
        if (!listed(list, code == 0 ? key::nul_character : code)) list.push_back(code == 0 ? key::nul_character : code);
        const bool ctrl = listed(list, key::ctrl_left) || listed(list, key::ctrl_right);
        const bool alt = listed(list, key::alt_left) || listed(list, key::alt_right);
        const bool taken = code == key::break_key || (code == key::scroll_lock_key && ctrl) ||
                           code == key::pause || (code == key::num_lock && ctrl) ||
                           (shared_flags.suspended.load() & 1) || (alt && code == key::enter);
        key_down(code);
        if (!taken && (modifier_or_lock(code) || code == key::insert)) expected = flags_for(keys_down());
        const int after = key_buffer_count();
        FUZZ_CHECK(after == before || (after == before + 1 && !taken), "a press went from %d to %d keys", before, after);
        if (modifier_or_lock(code)) FUZZ_CHECK(listed(keys_down(), code), "code %d not listed after its press", code);
        break;
      }
      case 2: {
        key_up(code);
        if (modifier_or_lock(code) || code == key::insert) expected = flags_for(keys_down());
        FUZZ_CHECK(key_buffer_count() == before, "a release changed the buffer");
        FUZZ_CHECK(!listed(keys_down(), code == 0 ? key::nul_character : code), "code %d listed after its release", code);
        break;
      }
      default: {
        // The program side reads.
        KeyPair pair{};
        const bool got = key_buffer_take(pair);
        FUZZ_CHECK(got == (before > 0), "take %d with %d keys waiting", got, before);
        if (op & 0x10) (void)rt_key_event();
        if (op & 0x20) (void)scan_code_read();
        break;
      }
    }
    check_buffer();
    const std::vector<int32_t> list = keys_down();
    for (size_t i = 0; i < list.size(); ++i)
      FUZZ_CHECK(std::find(list.begin() + static_cast<long>(i) + 1, list.end(), list[i]) == list.end(),
                 "code %d listed twice", list[i]);
    const Flags now = flag_bytes();
    FUZZ_CHECK(now == expected, "flags %02x %02x %02x, expected %02x %02x %02x after code %d", now.f1, now.f2, now.f3,
               expected.f1, expected.f2, expected.f3, code);
  }
  reset_keyboard();
  return 0;
}
