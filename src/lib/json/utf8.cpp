/*
 * Validates UTF-8. utf8_sequence_length decodes one sequence from its lead and continuation bytes
 * and rejects overlong forms, surrogates and values past U+10FFFF; is_valid_utf8 walks a whole
 * text with it, passing over ASCII eight bytes at a time.
 */
#include "json/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace velmora {

std::size_t utf8_sequence_length(std::string_view text, std::size_t index) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  unsigned char lead = byte(index);
  std::size_t length;
  std::uint32_t code_point;
  // `index` must lie inside the text; an ASCII byte needs no further check.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    // Continuation bytes (10xxxxxx) and leads from 0xF8 up land here.
    return 0;
  }
  if (index + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(index + i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(index + i) & 0x3F);
  }
  // The smallest code point each length may carry: C0 80 decodes to 0, below 0x80, so it is
  // rejected as overlong.
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kSmallest[length] || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  return length;
}

bool is_valid_utf8(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  for (std::size_t index = 0; index < text.size();) {
    // Data files are nearly all ASCII: step over eight such bytes at a time.
    if (std::uint64_t word; index + sizeof word <= text.size()) {
      std::memcpy(&word, text.data() + index, sizeof word);
      // A word with any byte at 0x80 or above is checked sequence by sequence from `index`.
      if ((word & kHighBits) == 0) {
        index += sizeof word;
        continue;
      }
    }
    std::size_t length = utf8_sequence_length(text, index);
    if (length == 0) return false;
    index += length;
  }
  return true;
}

}  // namespace velmora
