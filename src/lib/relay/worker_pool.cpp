/*
 * Runs submitted tasks on a fixed set of threads sharing one mutex-guarded queue; the destructor
 * ends them only once the queue is drained.
 */
#include "relay/worker_pool.hpp"

namespace velmora {

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    // Requesting the stop under the lock keeps a worker that is between its predicate check and
    // its wait from missing the wake-up.
    stop_.request_stop();
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::submit(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !queue_.empty() || stop_.stop_requested(); });
      if (queue_.empty()) return;  // stopping, and nothing is left to answer
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // The task runs outside the lock, so other workers keep taking tasks meanwhile.
    task(stop_.get_token());
  }
}

}  // namespace velmora
