#pragma once
// Key presses and releases on their way from the page (the browser's main
// thread) to key intake (the front end's thread). The browser's thread must
// never wait for a lock, so this is a ring with one writer and one reader
// and nothing but atomic head and tail between them.
#include <array>
#include <atomic>
#include <cstdint>

struct PageKeyEvent {
  int32_t code = 0;  // as for key_down / key_up
  bool down = false;
};

struct PageKeyQueue {
  static constexpr uint32_t capacity = 256;
  std::array<PageKeyEvent, capacity> events{};
  std::atomic<uint32_t> head{0};  // next to read; the reader's
  std::atomic<uint32_t> tail{0};  // next to write; the writer's
};

// The writer's side. False when the ring is full: the key is not taken, and
// the writer keeps it to put again.
bool page_key_put(PageKeyQueue& queue, PageKeyEvent event);
// The reader's side. False when the ring is empty.
bool page_key_take(PageKeyQueue& queue, PageKeyEvent& event);
