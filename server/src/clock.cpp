/*
 * Supplies the real clock: wall-clock time since the Unix epoch, truncated to whole milliseconds.
 */
#include "clock.hpp"

#include <chrono>

namespace velmora::server {

Clock system_clock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

}  // namespace velmora::server
