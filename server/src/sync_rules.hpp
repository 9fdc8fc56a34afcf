#pragma once

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace velmora::server {

using Json = nlohmann::json;

// A stored time value as milliseconds, as every client reads it: numbers (or numeric text) up
// to 10,000,000,000 are seconds; anything else (absent, null, other text) is 0, "no time".
std::int64_t time_in_ms(double number);
std::int64_t time_in_ms(std::string_view text);
template <typename J>
std::int64_t time_in_ms(const J& value) {
  if (value.is_number()) return time_in_ms(value.template get<double>());
  if (value.is_string())
    return time_in_ms(std::string_view(value.template get_ref<const std::string&>()));
  return 0;
}

// An uploaded record's `updated_at` in milliseconds when it is a finite, non-negative JSON
// number this service can keep; nullopt for anything else (text, null, booleans, negatives).
template <typename J>
std::optional<std::int64_t> upload_time_in_ms(const J& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.template get<double>();
  // Past 9e18 no 64-bit millisecond count holds it.
  if (!std::isfinite(number) || number < 0 || number >= 9.0e18) return std::nullopt;
  return time_in_ms(number);
}

// The change stamp of the next write: strictly after the last one, and close to the wall clock
// so that it reads like epoch milliseconds.
std::int64_t next_stamp(std::int64_t last_stamp, std::int64_t now);

// The cursor a download hands back. A client may reuse one domain's cursor for all domains it
// downloaded at the same moment (its full download does), so the cursor trails the clock by
// `overlap_ms`: a change committed while the other domains were being read is sent again
// rather than skipped. Repeats are harmless, since clients merge by id.
std::int64_t resume_cursor(std::int64_t latest_stamp, std::int64_t after, std::int64_t now,
                           std::int64_t overlap_ms);

}  // namespace velmora::server
