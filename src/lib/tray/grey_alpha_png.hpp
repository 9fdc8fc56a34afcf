#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// Encodes an 8-bit grey-with-alpha image as PNG. `pixels` holds width × height pairs of
// (grey, alpha), row by row from the top.
std::vector<std::uint8_t> encode_grey_alpha_png(int width, int height,
                                                std::span<const std::uint8_t> pixels);

}  // namespace velmora
