/*
 * Moves key events through a ring in which each side's release store publishes its progress to the
 * other's acquire load.
 */
#include "frontends/web/page_key_queue.h"

bool page_key_put(PageKeyQueue& queue, PageKeyEvent event) {
  const uint32_t tail = queue.tail.load(std::memory_order_relaxed);
  // Head and tail run past the capacity, and unsigned subtraction survives their overflow: tail 2,
  // head 4294967295 gives 3.
  if (tail - queue.head.load(std::memory_order_acquire) >= PageKeyQueue::capacity) return false;
  queue.events[tail % PageKeyQueue::capacity] = event;
  queue.tail.store(tail + 1, std::memory_order_release);
  return true;
}

bool page_key_take(PageKeyQueue& queue, PageKeyEvent& event) {
  const uint32_t head = queue.head.load(std::memory_order_relaxed);
  if (head == queue.tail.load(std::memory_order_acquire)) return false;
  event = queue.events[head % PageKeyQueue::capacity];
  queue.head.store(head + 1, std::memory_order_release);
  return true;
}
