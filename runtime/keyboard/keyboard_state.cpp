/*
 * Holds the keyboard state shared between key intake and the program thread. Presses and releases
 * change the keys-down list, from which the BIOS flag bytes are recomputed as a whole. Key events
 * pass through a lock-free ring and scan codes through a small queue under its own mutex; when
 * full, both give up their oldest entry. Pushes to the event ring rely on the caller to let in one
 * writer at a time, which key intake does with intake_mutex.
 */
#include "runtime/keyboard/keyboard_state.h"

#include <algorithm>

#include "runtime/core/low_memory.h"
#include "runtime/keyboard/key_codes.h"

KeyboardState keyboard;

bool key_is_down(int32_t code) {
  std::lock_guard<std::mutex> hold(keyboard.keys_down_mutex);
  auto& list = keyboard.keys_down_list;
  return std::find(list.begin(), list.end(), code) != list.end();
}

// Search and append share one lock, so a code is listed at most once and auto-repeat adds nothing.
void keys_down_add(int32_t code) {
  std::lock_guard<std::mutex> hold(keyboard.keys_down_mutex);
  auto& list = keyboard.keys_down_list;
  if (std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
}

void keys_down_remove(int32_t code) {
  std::lock_guard<std::mutex> hold(keyboard.keys_down_mutex);
  auto& list = keyboard.keys_down_list;
  list.erase(std::remove(list.begin(), list.end(), code), list.end());
}

// Each lookup locks the list anew, so a caller must not hold keys_down_mutex. Call this after
// changing the list, or the bytes keep the old state.
void update_keyboard_flags() {
  auto down = [](int32_t code) { return key_is_down(code); };
  uint8_t f1 = 0, f2 = 0, f3 = 0x10;  // bit 4 of the third byte: enhanced keyboard
  if (down(key::shift_right)) f1 |= 0x01;
  if (down(key::shift_left)) f1 |= 0x02;
  // Either Ctrl sets this bit; the side shows elsewhere, left as 0x01 in f2 and right as 0x01 in
  // f3.
  if (down(key::ctrl_left) || down(key::ctrl_right)) f1 |= 0x04;
  if (down(key::alt_left) || down(key::alt_right)) f1 |= 0x08;
  if (down(key::scroll_lock_on)) f1 |= 0x10;
  if (down(key::num_lock)) f1 |= 0x20;
  if (down(key::caps_lock)) f1 |= 0x40;
  if (down(key::insert_on)) f1 |= 0x80;
  if (down(key::ctrl_left)) f2 |= 0x01;
  if (down(key::alt_left)) f2 |= 0x02;
  if (down(key::sys_req)) f2 |= 0x04;
  if (down(key::pause)) f2 |= 0x08;
  if (down(key::scroll_lock_key)) f2 |= 0x10;
  // This is the key being held, while 0x80 in f1 is the insert state, which outlasts the release.
  if (down(key::insert)) f2 |= 0x80;
  if (down(key::ctrl_right)) f3 |= 0x01;
  if (down(key::alt_right)) f3 |= 0x02;
  poke_shared(mem::keyboard_flags1, f1);
  poke_shared(mem::keyboard_flags2, f2);
  poke_shared(mem::keyboard_flags3, f3);
}

void key_event_push(int64_t value) {
  auto& q = keyboard.key_event_queue;
  uint32_t write = q.write.load(std::memory_order_relaxed);
  uint32_t next = (write + 1) % KeyEventQueue::slots;
  // A full queue loses its oldest entry rather than the newest key.
  uint32_t read = q.read.load(std::memory_order_acquire);
  // With write 8191 and read 0, next wraps to 0 and read moves on to 1. If the reader pops first,
  // the exchange fails, and the room is already there.
  if (next == read) q.read.compare_exchange_strong(read, (read + 1) % KeyEventQueue::slots);
  q.values[write].store(value, std::memory_order_relaxed);
  // Stored last with release order, so a reader that sees the new index also sees the value.
  q.write.store(next, std::memory_order_release);
}

int64_t key_event_pop() {
  auto& q = keyboard.key_event_queue;
  for (;;) {
    uint32_t read = q.read.load(std::memory_order_acquire);
    // Zero is free to mean empty because key intake records the NUL key as 200013.
    if (read == q.write.load(std::memory_order_acquire)) return 0;
    int64_t value = q.values[read].load(std::memory_order_relaxed);
    // Failure means a push dropped this entry meanwhile, so the value is discarded and the loop
    // tries the next one.
    if (q.read.compare_exchange_strong(read, (read + 1) % KeyEventQueue::slots)) return value;
  }
}

uint32_t key_events_waiting() {
  const auto& q = keyboard.key_event_queue;
  const uint32_t read = q.read.load(std::memory_order_acquire);
  // Adding slots keeps the difference positive across the wrap: write 2 and read 8190 give 4.
  return (q.write.load(std::memory_order_acquire) + KeyEventQueue::slots - read) % KeyEventQueue::slots;
}

void scan_code_push(uint8_t code) {
  auto& q = keyboard.scan_code_queue;
  std::lock_guard<std::mutex> hold(q.mutex);
  // Auto-repeat takes one place while its byte is the newest waiting; once that is read, the next
  // repeat is queued again.
  if (q.count > 0 && q.bytes[q.count - 1] == code) return;
  if (q.count == ScanCodeQueue::capacity) {
    std::copy(q.bytes + 1, q.bytes + q.count, q.bytes);
    --q.count;
  }
  q.bytes[q.count++] = code;
}

uint8_t scan_code_read() {
  auto& q = keyboard.scan_code_queue;
  std::lock_guard<std::mutex> hold(q.mutex);
  // After 30 and 158 have been read, further reads keep answering 158.
  if (q.count == 0) return q.last_read;
  q.last_read = q.bytes[0];
  std::copy(q.bytes + 1, q.bytes + q.count, q.bytes);
  --q.count;
  return q.last_read;
}

// Leaves the keys-down list and scan-code queue alone. It takes no lock, so no key should be
// arriving meanwhile.
void keyboard_reset_queues() {
  auto& q = keyboard.key_event_queue;
  q.read.store(0, std::memory_order_relaxed);
  q.write.store(0, std::memory_order_release);
  poke_shared(mem::key_buffer_head, 30);
  poke_shared(mem::key_buffer_tail, 30);
}

void keyboard_clear_for_tests() {
  {
    // The block must release this mutex before update_keyboard_flags, whose lookups lock it again
    // and would deadlock.
    std::lock_guard<std::mutex> hold(keyboard.keys_down_mutex);
    keyboard.keys_down_list.clear();
  }
  {
    auto& q = keyboard.scan_code_queue;
    std::lock_guard<std::mutex> hold(q.mutex);
    q.count = 0;
    q.last_read = 129;
  }
  keyboard_reset_queues();
  update_keyboard_flags();
}

void on_key_table_defaults() {
  // Clears handlers, states and pending counts too; entries given no code below keep 0.
  for (auto& entry : keyboard.on_key) entry = OnKeyEntry{};
  // Entry 1 gets 0x3B00 and entry 10 gets 0x4400, matching F1 and F10.
  for (int i = 1; i <= 10; ++i) keyboard.on_key[i].extended_code = (0x3B + i - 1) << 8;
  keyboard.on_key[11] = {.extended_code = 0x4800, .alternative_code = 100264};
  keyboard.on_key[12] = {.extended_code = 0x4B00, .alternative_code = 100260};
  keyboard.on_key[13] = {.extended_code = 0x4D00, .alternative_code = 100262};
  keyboard.on_key[14] = {.extended_code = 0x5000, .alternative_code = 100258};
  keyboard.on_key[30].extended_code = 0x8500;
  keyboard.on_key[31].extended_code = 0x8600;
}
