#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// The length in bytes of the well-formed UTF-8 sequence starting at `index`, or 0 when it is
// malformed (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t index);

bool is_valid_utf8(std::string_view text);

}  // namespace velmora
