#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velmora::server {

// At most `limit` events per key in any fixed window of `window_ms`. Keys are kept in memory
// and swept as their windows pass, so a flood of distinct keys cannot grow it for long.
class RateLimiter {
 public:
  RateLimiter(int limit, std::int64_t window_ms) : limit_(limit), window_ms_(window_ms) {}

  // Counts one event for `key`; false when the key is over its limit in this window.
  bool allow(const std::string& key, std::int64_t now);
  // Whether `key` may have another event now, without counting one.
  bool has_room(const std::string& key, std::int64_t now);

 private:
  struct Window {
    std::int64_t start = 0;
    int count = 0;
  };
  int limit_;
  std::int64_t window_ms_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
  std::int64_t last_sweep_ = 0;
};

}  // namespace velmora::server
