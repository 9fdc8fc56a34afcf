/*
 * Hands out pooled strings as shared pointers whose deleter is give_back, so each buffer comes
 * back when its last owner drops it. take picks the best-fitting idle buffer under the mutex;
 * give_back keeps, swaps in or frees what returns.
 */
#include "buffer_pool.hpp"

#include <algorithm>

namespace velmora::server {

BufferPool::BufferPool(std::size_t max_idle, std::size_t max_kept_bytes)
    : max_idle_(max_idle), max_kept_bytes_(max_kept_bytes) {}

BufferPool::~BufferPool() = default;

BufferPool::Buffer BufferPool::take(std::size_t at_least) {
  std::unique_ptr<std::string> buffer;
  {
    std::lock_guard lock(mutex_);
    auto chosen = idle_.end();
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
      const std::size_t capacity = (*it)->capacity();
      // Best fit: with idle capacities 4K, 64K and 1M and at_least 10K, the 64K buffer is chosen.
      if (capacity >= at_least && (chosen == idle_.end() || capacity < (*chosen)->capacity())) {
        chosen = it;
      }
    }
    if (chosen != idle_.end()) {
      // Filling the hole with the last entry makes removal constant-time.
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
  // The unique_ptr frees an oversized buffer here.
  if (buffer->capacity() > max_kept_bytes_) return;
  std::lock_guard lock(mutex_);
  if (idle_.size() < max_idle_) {
    idle_.push_back(std::move(buffer));
    return;
  }
  const auto smallest =
      std::min_element(idle_.begin(), idle_.end(),
                       [](const auto& a, const auto& b) { return a->capacity() < b->capacity(); });
  // A full pool trades only for a strictly larger buffer.
  if (smallest != idle_.end() && (*smallest)->capacity() < buffer->capacity()) {
    *smallest = std::move(buffer);
  }
}

}  // namespace velmora::server
