#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace velmora::server {

// Lets at most `width` callers through at a time, in arrival order. Request handlers do their
// processor-bound part (reading the database, building answers, parsing uploads) inside it:
// with a thread per connection, hundreds of handlers running at once would split the few
// cores so finely that the single thread writing uploads, which everyone's uploads wait for,
// gets only a sliver of a core. The upload writer itself works outside the gate.
class WorkGate {
 public:
  explicit WorkGate(std::size_t width) : width_(width < 1 ? 1 : width) {}
  WorkGate(const WorkGate&) = delete;
  WorkGate& operator=(const WorkGate&) = delete;

  // Held while inside; leaving hands the place straight to the longest waiter.
  class Pass {
   public:
    explicit Pass(WorkGate& gate) : gate_(&gate) { gate_->enter(); }
    ~Pass() { leave(); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    // Leaves early (for a wait that needs no processor); later calls do nothing.
    void leave() {
      if (gate_) gate_->leave();
      gate_ = nullptr;
    }

   private:
    WorkGate* gate_;
  };

 private:
  struct Waiter {
    std::condition_variable ready;
    bool admitted = false;
  };

  void enter() {
    std::unique_lock guard(mutex_);
    if (inside_ < width_) {
      ++inside_;
      return;
    }
    Waiter waiter;
    queue_.push_back(&waiter);
    waiter.ready.wait(guard, [&] { return waiter.admitted; });
  }

  void leave() {
    std::lock_guard guard(mutex_);
    if (queue_.empty()) {
      --inside_;
      return;
    }
    Waiter* next = queue_.front();
    queue_.pop_front();
    next->admitted = true;  // the place passes on; `inside_` stays the same
    next->ready.notify_one();
  }

  const std::size_t width_;
  std::mutex mutex_;
  std::deque<Waiter*> queue_;
  std::size_t inside_ = 0;
};

}  // namespace velmora::server
