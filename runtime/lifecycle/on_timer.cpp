#include "runtime/lifecycle/on_timer.h"

#include <cmath>
#include <new>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/shared_flags.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/wait_signal.h"

namespace {

struct OnTimerTable {
  std::atomic<OnTimerEntry*> entries{nullptr};
  std::atomic<int32_t> count{0};
  // Growth handshake: the program thread asks (1), the timer thread answers
  // (2) and keeps off the table until the request is cleared (0). The asking
  // side stores the request and then reads whether the thread runs; the
  // thread marks itself running and then reads the request. Both are a
  // store then a load of another variable, so they are seq_cst; and the
  // thread is marked running before any worker starts (start-up), so that
  // a program thread that grows the table at once still waits.
  std::atomic<int32_t> pause_request{0};
  std::atomic<bool> timer_thread_running{false};
  std::vector<int32_t> free_slots;  // freed slots, program thread only
  WaitSignal wake;
};

OnTimerTable timers;

bool valid_slot(int32_t slot) {
  return slot >= 0 && slot < timers.count.load(std::memory_order_acquire) &&
         on_timer_entry(slot).present.load(std::memory_order_acquire);
}

// Resolves a statement's slot argument; raises error 5 for a missing slot.
OnTimerEntry* statement_slot(int32_t slot, bool has_slot) {
  if (error_pending()) return nullptr;
  if (!has_slot) slot = 0;
  if (!valid_slot(slot)) {
    rt_error(5);
    return nullptr;
  }
  return &on_timer_entry(slot);
}

void cancel_pending_fire(OnTimerEntry& entry) {
  uint8_t pending = 1;
  entry.fired.compare_exchange_strong(pending, 0, std::memory_order_acq_rel);
}

bool any_handler() {
  for (int32_t slot = 0; slot < timers.count.load(std::memory_order_acquire); ++slot) {
    const OnTimerEntry& entry = on_timer_entry(slot);
    if (entry.present.load(std::memory_order_acquire) && entry.handler.load(std::memory_order_acquire))
      return true;
  }
  return false;
}

bool closing() { return shared_flags.closing.load(std::memory_order_acquire) != 0; }

// Asks the timer thread to keep off the table; returns once it has answered
// (or at once when it does not run).
void pause_timer_thread() {
  timers.pause_request.store(1);
  timer_thread_wake();
  while (timers.pause_request.load() != 2 && timers.timer_thread_running.load()) sleep_ms(1);
}

bool grow_table() {
  const int32_t count = timers.count.load(std::memory_order_acquire);
  auto* grown = new (std::nothrow) OnTimerEntry[count + 1];
  if (grown == nullptr) return false;
  OnTimerEntry* old = timers.entries.load(std::memory_order_acquire);
  for (int32_t i = 0; i < count; ++i) {
    grown[i].present.store(old[i].present.load());
    grown[i].handler.store(old[i].handler.load());
    grown[i].handler_argument = old[i].handler_argument;
    grown[i].state.store(old[i].state.load());
    grown[i].fired.store(old[i].fired.load());
    grown[i].interval.store(old[i].interval.load());
    grown[i].last.store(old[i].last.load());
  }
  timers.entries.store(grown, std::memory_order_release);
  timers.count.store(count + 1, std::memory_order_release);
  delete[] old;
  return true;
}

// One pass over the table. Returns false when a pause request interrupted it.
bool mark_due_timers() {
  const double now = static_cast<double>(clock_ms()) * 0.001;
  for (int32_t slot = 0; slot < timers.count.load(std::memory_order_acquire); ++slot) {
    OnTimerEntry& entry = on_timer_entry(slot);
    if (entry.present.load(std::memory_order_acquire) && entry.handler.load(std::memory_order_acquire) &&
        entry.state.load(std::memory_order_acquire) != 0 && entry.fired.load(std::memory_order_acquire) == 0) {
      const double interval = entry.interval.load(std::memory_order_acquire);
      double last = entry.last.load(std::memory_order_acquire);
      if (now - last > interval) {
        if (last == 0) {
          entry.last.store(now, std::memory_order_release);
        } else {
          last += interval;
          // More than one interval behind: missed intervals are not made up.
          if (std::fabs(now - last) >= interval) last = now;
          entry.last.store(last, std::memory_order_release);
          entry.fired.store(1);
          request_line_event();
        }
      }
    }
    if (timers.pause_request.load(std::memory_order_acquire) == 1) return false;
  }
  return true;
}

}  // namespace

void on_timer_startup() {
  delete[] timers.entries.load();
  auto* entries = new OnTimerEntry[1];
  entries[0].present.store(1);
  timers.entries.store(entries, std::memory_order_release);
  timers.count.store(1, std::memory_order_release);
  timers.pause_request.store(0);
  timers.free_slots.clear();
}

int32_t on_timer_count() { return timers.count.load(std::memory_order_acquire); }

OnTimerEntry& on_timer_entry(int32_t slot) { return timers.entries.load(std::memory_order_acquire)[slot]; }

void rt_on_timer(int32_t slot, double interval, int32_t handler, int64_t argument) {
  OnTimerEntry* entry = statement_slot(slot, true);
  if (entry == nullptr) return;
  cancel_pending_fire(*entry);
  entry->interval.store(interval, std::memory_order_release);
  entry->handler_argument = argument;
  entry->last.store(0, std::memory_order_release);
  entry->handler.store(handler, std::memory_order_release);
  timer_thread_wake();
}

void rt_timer_on(int32_t slot, bool has_slot) {
  if (OnTimerEntry* entry = statement_slot(slot, has_slot)) entry->state.store(1, std::memory_order_release);
}

void rt_timer_off(int32_t slot, bool has_slot) {
  OnTimerEntry* entry = statement_slot(slot, has_slot);
  if (entry == nullptr) return;
  entry->state.store(0, std::memory_order_release);
  cancel_pending_fire(*entry);
  entry->last.store(0, std::memory_order_release);
}

void rt_timer_stop(int32_t slot, bool has_slot) {
  if (OnTimerEntry* entry = statement_slot(slot, has_slot)) entry->state.store(2, std::memory_order_release);
}

void rt_timer_free(int32_t slot, bool has_slot) {
  OnTimerEntry* entry = statement_slot(slot, has_slot);
  if (entry == nullptr) return;
  if (!has_slot || slot == 0) {
    rt_error(5);
    return;
  }
  entry->state.store(0, std::memory_order_release);
  cancel_pending_fire(*entry);
  entry->present.store(0, std::memory_order_release);
  entry->handler.store(0, std::memory_order_release);
  timers.free_slots.push_back(slot);
}

int32_t rt_new_timer() {
  if (error_pending()) return 0;
  if (!timers.free_slots.empty()) {
    int32_t slot = timers.free_slots.back();
    timers.free_slots.pop_back();
    on_timer_entry(slot).present.store(1, std::memory_order_release);
    return slot;
  }
  pause_timer_thread();
  const bool grown = grow_table();
  timers.pause_request.store(0, std::memory_order_release);
  if (!grown) {
    rt_error(257);
    return 0;
  }
  const int32_t slot = on_timer_count() - 1;
  on_timer_entry(slot).present.store(1, std::memory_order_release);
  return slot;
}

void timer_thread_wake() { timers.wake.notify(); }

void timer_thread_expected() { timers.timer_thread_running.store(true); }

void timer_thread_main() {
  timers.timer_thread_running.store(true);
  while (!closing()) {
    const int32_t request = timers.pause_request.load();
    if (request == 1) timers.pause_request.store(2);
    if (request != 0) {
      sleep_ms(1);
      continue;
    }
    if (!any_handler()) {
      // Nothing can become due until a handler is set: sleep until then
      // instead of polling every millisecond.
      timers.wake.wait([] {
        return closing() || timers.pause_request.load(std::memory_order_acquire) == 1 || any_handler();
      });
      continue;
    }
    if (mark_due_timers()) sleep_ms(1);
  }
  timers.timer_thread_running.store(false);
  shared_flags.thread_acks.fetch_or(ack_timer_thread, std::memory_order_acq_rel);
}
