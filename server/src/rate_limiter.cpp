/*
 * Keeps a fixed-window hit count per key under one mutex. allow counts a hit and refuses once
 * limit_ hits fall in the current window; has_room only checks.
 */
#include "rate_limiter.hpp"

namespace velmora::server {

bool RateLimiter::allow(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // At most once per window, this drops windows that have ended, so keys seen once do not stay.
  if (now - last_sweep_ >= window_ms_) {
    std::erase_if(windows_,
                  [&](const auto& entry) { return now - entry.second.start >= window_ms_; });
    last_sweep_ = now;
  }
  Window& window = windows_[key];
  // A window restarts when it is new, when it has run out, or when the clock went back. With a
  // 60000 ms window started at 1000, a hit at 61000 starts a new window.
  if (window.count == 0 || now - window.start >= window_ms_ || now < window.start) {
    window = {now, 0};
  }
  if (window.count >= limit_) return false;
  ++window.count;
  return true;
}

bool RateLimiter::has_room(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(key);
  // An unseen key has room unless the limit is zero.
  if (found == windows_.end()) return limit_ > 0;
  const Window& window = found->second;
  return window.count < limit_ || now - window.start >= window_ms_ || now < window.start;
}

}  // namespace velmora::server
