#include "buffer_pool.hpp"

namespace velmora::server {

BufferPool::BufferPool(std::size_t max_idle, std::size_t max_kept_bytes)
    : max_idle_(max_idle), max_kept_bytes_(max_kept_bytes) {}

BufferPool::~BufferPool() = default;

BufferPool::Buffer BufferPool::take(std::size_t at_least) {
  std::unique_ptr<std::string> buffer;
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto chosen = idle_.begin();
      for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        const std::size_t capacity = (*it)->capacity();
        const std::size_t best = (*chosen)->capacity();
        const bool fits = capacity >= at_least;
        if (best < at_least ? capacity > best : fits && capacity < best) chosen = it;
      }
      buffer = std::move(*chosen);
      *chosen = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!buffer) buffer = std::make_unique<std::string>();
  buffer->clear();
  return Buffer(buffer.release(), [this](std::string* returned) { give_back(returned); });
}

std::size_t BufferPool::idle() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

void BufferPool::give_back(std::string* returned) {
  std::unique_ptr<std::string> buffer(returned);
  if (buffer->capacity() > max_kept_bytes_) return;
  std::lock_guard lock(mutex_);
  if (idle_.size() < max_idle_) idle_.push_back(std::move(buffer));
}

}  // namespace velmora::server
