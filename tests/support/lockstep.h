#pragma once
// Two threads that leave a spin barrier together, round after round: the
// harness of the litmus tests that race one side of a handshake against the
// other. Each thread calls wait(n) with the same n, twice per round.
#include <atomic>
#include <thread>

class Lockstep {
 public:
  // `yield`: give up the processor while waiting (for rounds that take a
  // lock anyway); without it the threads spin, which keeps them closest.
  explicit Lockstep(bool yield) : yield_(yield) {}
  void wait(int n) {
    arrived_.fetch_add(1);
    while (arrived_.load(std::memory_order_acquire) < 2 * n)
      if (yield_) std::this_thread::yield();
  }

 private:
  std::atomic<int> arrived_{0};
  const bool yield_;
};
