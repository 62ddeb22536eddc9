#pragma once
// A wake-up for a thread that has nothing to do until another thread
// changes something. The changing side stores its atomic first and then
// calls notify(), so a waiter that checked before the store is already
// waiting when the notification comes.
#include <condition_variable>
#include <mutex>

class WaitSignal {
 public:
  void notify() {
    { std::lock_guard<std::mutex> hold(mutex_); }
    cv_.notify_all();
  }
  template <class Ready>
  void wait(Ready ready) {
    std::unique_lock<std::mutex> hold(mutex_);
    cv_.wait(hold, ready);
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};
