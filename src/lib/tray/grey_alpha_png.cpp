/*
 * Encodes an image of 8-bit grey and alpha pairs, in row-major order, as PNG bytes. The output is
 * the signature, then an IHDR chunk, one IDAT chunk holding the zlib-compressed rows, and an empty
 * IEND chunk. Each chunk goes through put_chunk, which writes its length, type, data and CRC.
 */
#include "tray/grey_alpha_png.hpp"

#include <zlib.h>

#include <stdexcept>
#include <string_view>

namespace velmora {

namespace {

// Writes the four bytes big-endian, as PNG requires.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               std::span<const std::uint8_t> data) {
  // The length counts the data only.
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t type_start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers the chunk type and its data, not the length.
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + type_start, static_cast<uInt>(out.size() - type_start));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encode_grey_alpha_png(int width, int height,
                                                std::span<const std::uint8_t> pixels) {
  constexpr int kChannels = 2;
  // For example a 16×16 image needs exactly 512 pixel bytes; any other count throws.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * height * kChannels) {
    throw std::invalid_argument("grey-alpha image size does not match its pixels");
  }

  // Each row starts with its filter type; 0 (none) is plenty for a tiny icon.
  std::size_t row_bytes = static_cast<std::size_t>(width) * kChannels;
  std::vector<std::uint8_t> raw;
  // Each row adds one filter byte, so 16×16 gives (32 + 1) × 16 = 528 bytes.
  raw.reserve((row_bytes + 1) * height);
  for (int row = 0; row < height; ++row) {
    raw.push_back(0);
    // Row `row` starts at row × row_bytes in the pixel span.
    auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(row * row_bytes);
    raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(row_bytes));
  }

  // compressBound gives the worst-case output size; compress2 then sets packed_size to the real
  // length, which the resize below applies.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compressing the image failed");
  }
  packed.resize(packed_size);

  std::vector<std::uint8_t> header;
  // Width and height come first in IHDR, followed by five one-byte fields, 13 bytes in all.
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header.push_back(8);  // bits per channel
  header.push_back(4);  // colour type: grey with alpha
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(0);  // not interlaced

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  // IEND carries no data, so its length field is 0.
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace velmora
