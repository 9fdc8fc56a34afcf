#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace velmora {

// A fixed set of threads working through one queue of tasks in order of arrival.
class WorkerPool {
 public:
  using Task = std::function<void(std::stop_token)>;

  explicit WorkerPool(std::size_t threads);
  // Requests a stop and joins the threads. Every task already submitted still runs exactly once,
  // with the stop requested, so it can finish at once and still answer its caller.
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(Task task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::stop_source stop_;
  std::vector<std::thread> threads_;
};

}  // namespace velmora
