#pragma once

#include <algorithm>
#include <string_view>

namespace velmora::server {

// Whether the text holds a NUL or another control character. Tokens, keys, ids and paths never
// do; one that does is refused whole rather than cut short where C strings would end it.
inline bool has_control_characters(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace velmora::server
