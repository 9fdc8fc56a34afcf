#pragma once

#include <cstdint>
#include <functional>

namespace velmora::server {

// Milliseconds since the Unix epoch. Every expiry, stamp and rate window reads time through
// one of these so tests can move time forward without sleeping.
using Clock = std::function<std::int64_t()>;

Clock system_clock();

}  // namespace velmora::server
