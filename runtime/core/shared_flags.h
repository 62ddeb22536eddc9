#pragma once
// Flags shared by the program, timer, control and display threads. Each has
// one writer per transition and is polled by the other side; no lock is
// taken between threads.
#include <atomic>
#include <cstdint>

#include "runtime/platform/wake_bell.h"

struct SharedFlags {
  // Number of the pending BASIC error, 0 for none. Written by rt_error on any
  // thread, cleared by the program thread when the player continues.
  std::atomic<int32_t> pending_error{0};
  // Non-zero: the program thread must call rt_line_event after the current
  // statement. Set by rt_error, key intake, the timer and control threads;
  // cleared only by rt_line_event.
  std::atomic<int32_t> event_flag{0};
  // End the program: END, the error dialog's No, Ctrl+Break.
  std::atomic<uint8_t> stop_requested{0};
  // Bit 0: paused by the Pause key (key intake), cleared by the next key.
  std::atomic<uint8_t> suspended{0};
  // Shutdown under way; written by the control thread only.
  std::atomic<uint8_t> closing{0};
  // Bit value 1: the player asked to close the window (display thread).
  std::atomic<int32_t> exit_request{0};
  // Threads that have stopped working: bit value 1 the program thread,
  // bit value 2 the timer thread. Read by the control thread's shutdown.
  std::atomic<int32_t> thread_acks{0};
  // 1 automatic frames, 0 manual frames, -1 one frame requested.
  std::atomic<int32_t> autodisplay{1};
  // Set by every key-down (key intake) and after an ON TIMER handler has
  // run (program thread); SLEEP clears it and returns once it is set.
  std::atomic<int32_t> wake_flag{0};
  // Two emulated vertical-retrace flags read through port 0x3DA.
  std::atomic<int32_t> retrace[2]{0, 0};
  // Rung with every line-event request and every key press: a program
  // thread that sleeps while it waits for a key (INKEY$ polls, END, SLEEP)
  // sleeps on this, so a key or an event ends the sleep at once.
  WakeBell program_wake;
};

extern SharedFlags shared_flags;

inline constexpr int32_t ack_program_thread = 1;
inline constexpr int32_t ack_timer_thread = 2;

// The line-event handshake. Another thread stores what the program thread
// must act on (closing, suspended, a pending error, a due timer) and then
// sets event_flag; rt_line_event clears event_flag and then reads those
// states. That is a store followed by a load of another variable on each
// side, which only sequentially consistent operations keep in order: with
// anything weaker the clear can land after a set whose state it never saw,
// and the request is lost. So the states are stored and read seq_cst too.
inline void request_line_event() {
  shared_flags.event_flag.exchange(1, std::memory_order_seq_cst);
  shared_flags.program_wake.ring();
}
// Program thread, first thing in rt_line_event.
inline void take_line_event_request() { shared_flags.event_flag.exchange(0, std::memory_order_seq_cst); }

// The player or the system asked the program to end, or shutdown has begun.
// Anything that waits for the player (a message box) gives up then: its
// answer can no longer matter, and shutdown may be waiting for its thread.
inline bool shutdown_under_way() {
  return shared_flags.exit_request.load(std::memory_order_acquire) != 0 ||
         shared_flags.closing.load(std::memory_order_acquire) != 0;
}

// Every runtime statement and function returns at once while this is true.
inline bool error_pending() {
  return shared_flags.pending_error.load(std::memory_order_relaxed) != 0;
}
