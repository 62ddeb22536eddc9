#include "runtime/keyboard/mouse_events.h"

MouseState mouse;

namespace {

// One writer (display thread), one reader (program thread). Unlike the
// key-event queue a full queue drops the new event: nothing reads mouse
// events in this program, and letting the writer move the read index would
// give the queue a second writer of it.
void push(const MouseEvent& event) {
  MouseEventQueue& q = mouse.queue;
  const uint32_t write = q.write.load(std::memory_order_relaxed);
  const uint32_t next = (write + 1) % MouseEventQueue::slots;
  if (next == q.read.load(std::memory_order_acquire)) return;
  q.events[write] = event;
  q.write.store(next, std::memory_order_release);
}

void record_position(int x, int y) {
  mouse.x.store(x, std::memory_order_relaxed);
  mouse.y.store(y, std::memory_order_relaxed);
}

}  // namespace

void mouse_button_event(int toolkit_button, bool pressed, int x, int y) {
  record_position(x, y);
  push({toolkit_button + 1, pressed, x, y});
}

void mouse_wheel_event(int direction, int x, int y) {
  if (direction == 0) return;
  const int32_t button = direction > 0 ? 4 : 5;
  record_position(x, y);
  push({button, true, x, y});
  push({button, false, x, y});
}

void mouse_motion_event(int x, int y) { record_position(x, y); }

bool mouse_event_pop(MouseEvent& event) {
  MouseEventQueue& q = mouse.queue;
  const uint32_t read = q.read.load(std::memory_order_relaxed);
  if (read == q.write.load(std::memory_order_acquire)) return false;
  event = q.events[read];
  q.read.store((read + 1) % MouseEventQueue::slots, std::memory_order_release);
  return true;
}

void mouse_reset_queue() {
  mouse.queue.read.store(0, std::memory_order_relaxed);
  mouse.queue.write.store(0, std::memory_order_release);
}
