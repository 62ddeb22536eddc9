/*
 * Keeps one replaceable wake-up callback in an atomic pointer, without a lock.
 */
#include "runtime/core/front_end_wake.h"

#include <atomic>

namespace {
std::atomic<FrontEndWake> registered{nullptr};
}  // namespace

void set_front_end_wake(FrontEndWake wake) { registered.store(wake, std::memory_order_release); }

void wake_front_end() {
  // Loaded once, so a concurrent reset to null cannot fall between test and call.
  if (FrontEndWake wake = registered.load(std::memory_order_acquire)) wake();
}
