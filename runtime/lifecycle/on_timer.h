#pragma once
// The ON TIMER table. The program thread owns every field but `fired` and
// `last`, which the timer thread writes; the table only grows while the
// timer thread has answered a pause request.
#include <atomic>
#include <cstdint>

struct OnTimerEntry {
  std::atomic<uint8_t> present{0};   // the slot is allocated
  std::atomic<int32_t> handler{0};   // handler number, 0 = none
  int64_t handler_argument = 0;
  std::atomic<uint8_t> state{0};     // 0 off, 1 on, 2 stopped
  std::atomic<uint8_t> fired{0};     // 0 idle, 1 pending, 2 handler running
  std::atomic<double> interval{0};   // seconds
  std::atomic<double> last{0};       // seconds on the clock_ms scale; 0 = not started
};

// Resets the table to its start-up form: slot 0 present, no handler, off.
void on_timer_startup();
int32_t on_timer_count();
OnTimerEntry& on_timer_entry(int32_t slot);

// ON TIMER(slot, interval) with a handler.
void rt_on_timer(int32_t slot, double interval, int32_t handler, int64_t argument);
// TIMER(slot) ON / OFF / STOP / FREE; without a slot number, slot 0.
void rt_timer_on(int32_t slot, bool has_slot);
void rt_timer_off(int32_t slot, bool has_slot);
void rt_timer_stop(int32_t slot, bool has_slot);
void rt_timer_free(int32_t slot, bool has_slot);
// Allocates a timer slot and returns its number.
int32_t rt_new_timer();

// The timer thread's body; ends when shutdown begins.
void timer_thread_main();
// Start-up, before any worker starts: the timer thread is on its way, so a
// table growth waits for its answer even if it has not begun to run yet.
void timer_thread_expected();
// Wakes an idle timer thread: a handler was set, a pause was requested or
// shutdown began.
void timer_thread_wake();
