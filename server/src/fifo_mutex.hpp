#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace velmora::server {

// A mutex that hands itself to waiters in arrival order. With many clients uploading at once,
// std::mutex lets a few threads win again and again while others wait for seconds; here a
// waiter is served after at most the writers that came before it. Each waiter sleeps on its
// own condition, so a release wakes exactly the next one.
class FifoMutex {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    if (!held_) {
      held_ = true;
      return;
    }
    Waiter waiter;
    queue_.push_back(&waiter);
    waiter.ready.wait(guard, [&] { return waiter.granted; });
  }

  void unlock() {
    std::lock_guard guard(mutex_);
    if (queue_.empty()) {
      held_ = false;
      return;
    }
    Waiter* next = queue_.front();
    queue_.pop_front();
    next->granted = true;  // ownership passes directly; `held_` stays true
    next->ready.notify_one();
  }

 private:
  struct Waiter {
    std::condition_variable ready;
    bool granted = false;
  };
  std::mutex mutex_;
  std::deque<Waiter*> queue_;
  bool held_ = false;
};

}  // namespace velmora::server
