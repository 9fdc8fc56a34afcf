#include "sync_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace velmora::server {
namespace {

constexpr double kSecondsLimit = 10'000'000'000.0;

}  // namespace

std::int64_t time_in_ms(double value) {
  if (!std::isfinite(value) || value <= 0) return 0;
  const double ms = value > kSecondsLimit ? value : value * 1000.0;
  if (ms >= 9.0e18) return 0;
  return static_cast<std::int64_t>(ms);
}

std::int64_t time_in_ms(std::string_view text) {
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
    return time_in_ms(number);
  }
  return 0;
}

std::int64_t next_stamp(std::int64_t last_stamp, std::int64_t now) {
  return std::max(now, last_stamp + 1);
}

std::int64_t resume_cursor(std::int64_t latest_stamp, std::int64_t after, std::int64_t now,
                           std::int64_t overlap_ms) {
  // Never hand back less than the client asked from when nothing newer exists: its cursor then
  // stays put instead of walking backwards on every empty download.
  const std::int64_t trailing = std::min(latest_stamp, now - overlap_ms);
  return std::max({trailing, std::min(after, latest_stamp), std::int64_t{0}});
}

}  // namespace velmora::server
