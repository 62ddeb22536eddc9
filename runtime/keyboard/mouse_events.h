#pragma once
// Mouse input from the window's callbacks (display thread): button presses
// and releases go to a small queue for the mouse functions (program
// thread); motion only records the pointer position.
#include <atomic>
#include <cstdint>

struct MouseEvent {
  int32_t button;   // 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down
  bool pressed;
  int32_t x, y;     // window client coordinates
};

struct MouseEventQueue {
  static constexpr uint32_t slots = 64;
  MouseEvent events[slots];
  std::atomic<uint32_t> write{0};  // written by the display thread
  std::atomic<uint32_t> read{0};   // written by the program thread
};

struct MouseState {
  MouseEventQueue queue;
  std::atomic<int32_t> x{0};       // last pointer position, display thread
  std::atomic<int32_t> y{0};
};

extern MouseState mouse;

// Toolkit button b (0 left, 1 middle, 2 right) pressed or released at (x, y).
void mouse_button_event(int toolkit_button, bool pressed, int x, int y);
// A wheel step: direction > 0 up (button 4), < 0 down (button 5).
void mouse_wheel_event(int direction, int x, int y);
// Motion with or without a button held.
void mouse_motion_event(int x, int y);

// Program thread: the oldest event; false when none is waiting.
bool mouse_event_pop(MouseEvent& event);
void mouse_reset_queue();
