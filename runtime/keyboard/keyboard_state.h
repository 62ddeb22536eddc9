#pragma once
// What key intake feeds: the keys-down list, the key-event queue, the
// scan-code queue, the BIOS key buffer and flag bytes in emulated memory,
// and the ON KEY table. Written by key intake (display and control
// threads), read by the program thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct KeyEventQueue {
  static constexpr uint32_t slots = 8192;
  std::atomic<int64_t> values[slots];
  std::atomic<uint32_t> write{0};  // written by key intake
  std::atomic<uint32_t> read{0};   // written by the reader, and by a push that drops the oldest
};

struct ScanCodeQueue {
  static constexpr uint32_t capacity = 256;
  std::mutex mutex;                // taken briefly by intake and by INP(&H60)
  uint8_t bytes[capacity] = {129};
  uint32_t count = 0;
  uint8_t last_read = 129;         // returned again when the queue is empty
};

struct OnKeyEntry {
  int32_t handler = 0;             // 0 = none
  int64_t handler_argument = 0;
  uint8_t state = 0;               // 0 off, 1 on, 2 stopped
  uint8_t count = 0;               // pending events
  int32_t extended_code = 0;
  int32_t alternative_code = 0;
  uint8_t scan_code = 0;
  uint8_t shift_flags = 0;
};

struct KeyboardState {
  // Keys arrive on more than one thread (the window's callbacks, the X11
  // watcher, the control thread's lock-key sync, the terminal). The queues
  // and the key buffer have one reader but must also have one writer at a
  // time, or two keys pushed together take the same slot and one is lost.
  std::mutex intake_mutex;
  std::mutex keys_down_mutex;      // also read by the program thread
  std::vector<int32_t> keys_down_list;
  KeyEventQueue key_event_queue;
  ScanCodeQueue scan_code_queue;
  OnKeyEntry on_key[32];           // entry 0 unused
};

extern KeyboardState keyboard;

bool key_is_down(int32_t code);
void keys_down_add(int32_t code);
void keys_down_remove(int32_t code);
// Recomputes the flag bytes at 0x417, 0x418 and 0x496 from the keys-down list.
void update_keyboard_flags();

void key_event_push(int64_t value);
// Next value from the key-event queue, or 0 when it is empty.
int64_t key_event_pop();
// Entries waiting in the key-event queue (at most slots - 1). Any thread;
// a moment's reading while others push and pop.
uint32_t key_events_waiting();
void scan_code_push(uint8_t code);
// INP(&H60): the oldest byte, or again the last one read when empty.
uint8_t scan_code_read();

// Empties the key-event queue and the key buffer (head and tail 30).
void keyboard_reset_queues();
// Tests: back to the state of a fresh process (no keys down, every queue
// empty, INP(&H60) answering 129).
void keyboard_clear_for_tests();
// The ON KEY defaults: F1-F10, the four arrows, F11 and F12.
void on_key_table_defaults();
