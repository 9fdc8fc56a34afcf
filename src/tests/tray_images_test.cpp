/*
 * Tests the grey-and-alpha PNG encoder and the two tray images by decoding their output with a
 * small checker built on zlib's crc32 and uncompress. decode() walks the chunks, checks each
 * checksum, reads the header fields, joins the IDAT data and inflates it into rows. Each row holds
 * one filter byte plus two bytes per pixel. The image tests then probe chosen pixels and count
 * covered, dark and light ones rather than comparing whole bitmaps.
 */
#include "tray/tray_images.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tray/grey_alpha_png.hpp"

namespace velmora {
namespace {

struct GreyAlpha {
  std::uint8_t grey;
  std::uint8_t alpha;
};

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<GreyAlpha> pixels;
  // Pixels are stored row by row, so (x, y) is at index y * width + x.
  GreyAlpha at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Reads a big-endian 32-bit value, the byte order PNG uses.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
         std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Reads back exactly the PNG subset a tray image must be: 8-bit grey with alpha, unfiltered
// rows, valid chunk checksums, ending with IEND. Fails the test on anything else.
DecodedImage decode(std::span<const std::uint8_t> png) {
  DecodedImage image;
  const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(png.size() > 8 && std::equal(signature.begin(), signature.end(), png.begin()));
  std::vector<std::uint8_t> packed;
  bool ended = false;
  // Each chunk holds 4 bytes of length, 4 of type, the data and a 4-byte CRC, so every chunk takes
  // 12 + length bytes.
  for (std::size_t at = 8; at + 12 <= png.size() && !ended;) {
    std::uint32_t length = read_u32(png, at);
    std::string type(png.begin() + at + 4, png.begin() + at + 8);
    auto data = png.subspan(at + 8, length);
    // The CRC covers the type and the data, not the length.
    uLong crc = crc32(0L, png.data() + at + 4, length + 4);
    EXPECT_EQ(read_u32(png, at + 8 + length), crc) << type;
    if (type == "IHDR") {
      image.width = static_cast<int>(read_u32(data, 0));
      image.height = static_cast<int>(read_u32(data, 4));
      EXPECT_EQ(data[8], 8) << "bit depth";
      EXPECT_EQ(data[9], 4) << "colour type grey + alpha";
      EXPECT_EQ(data[12], 0) << "interlace";
    } else if (type == "IDAT") {
      packed.insert(packed.end(), data.begin(), data.end());
    } else if (type == "IEND") {
      ended = true;
      // IEND must end exactly at the end of the buffer, with nothing after it.
      EXPECT_EQ(at + 12, png.size());
    }
    at += 12 + length;
  }
  EXPECT_TRUE(ended);

  // One filter byte plus two bytes per pixel, so width 3 gives 7 bytes per row.
  std::size_t row_bytes = static_cast<std::size_t>(image.width) * 2 + 1;
  std::vector<std::uint8_t> raw(row_bytes * image.height);
  uLongf raw_size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &raw_size, packed.data(), packed.size()), Z_OK);
  EXPECT_EQ(raw_size, raw.size());
  for (int row = 0; row < image.height; ++row) {
    // Filter type 0 means the row bytes are stored as they are.
    EXPECT_EQ(raw[row * row_bytes], 0) << "filter of row " << row;
    for (int column = 0; column < image.width; ++column) {
      std::size_t at = row * row_bytes + 1 + column * 2;
      image.pixels.push_back({raw[at], raw[at + 1]});
    }
  }
  return image;
}

TEST(GreyAlphaPng, RoundTripsPixelsOfANonSquareImage) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 3 * 2; ++i) {
    pixels.push_back(static_cast<std::uint8_t>(i * 40));
    pixels.push_back(static_cast<std::uint8_t>(255 - i));
  }
  DecodedImage image = decode(encode_grey_alpha_png(3, 2, pixels));
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  // (2, 1) is pixel 5, with grey 5 × 40 = 200 and alpha 255 - 5 = 250. (0, 1) is pixel 3, with
  // grey 120.
  EXPECT_EQ(image.at(2, 1).grey, 200);
  EXPECT_EQ(image.at(2, 1).alpha, 250);
  EXPECT_EQ(image.at(0, 1).grey, 120);
}

TEST(GreyAlphaPng, RefusesPixelsThatDoNotMatchTheSize) {
  // 11 bytes where 3 × 2 pixels need 12.
  std::vector<std::uint8_t> pixels(3 * 2 * 2 - 1);
  EXPECT_THROW(encode_grey_alpha_png(3, 2, pixels), std::invalid_argument);
}

TEST(TrayImages, NormalImageIsADarkRoundedSquareWithALightEmblem) {
  DecodedImage image = decode(tray_image_png(TrayImage::normal));
  ASSERT_EQ(image.width, kTrayImageSize);
  ASSERT_EQ(image.height, kTrayImageSize);
  // Rounded: the corners are clear while the middle of each side is covered.
  EXPECT_EQ(image.at(0, 0).alpha, 0);
  EXPECT_EQ(image.at(35, 35).alpha, 0);
  EXPECT_EQ(image.at(18, 1).alpha, 255);
  EXPECT_EQ(image.at(1, 18).alpha, 255);
  int dark = 0;
  int light = 0;
  for (GreyAlpha pixel : image.pixels) {
    if (pixel.alpha != 255) continue;
    // Only fully opaque pixels are counted, so partly transparent edge pixels do not sway the dark
    // and light counts.
    dark += pixel.grey < 0x40;
    light += pixel.grey > 0xe0;
  }
  EXPECT_GT(dark, light);
  EXPECT_GT(light, 40);
}

TEST(TrayImages, RunningImageIsAWhiteOutlineOnAClearGround) {
  DecodedImage image = decode(tray_image_png(TrayImage::running));
  ASSERT_EQ(image.width, kTrayImageSize);
  ASSERT_EQ(image.height, kTrayImageSize);
  int covered = 0;
  for (GreyAlpha pixel : image.pixels) {
    if (pixel.alpha == 0) continue;
    ++covered;
    EXPECT_EQ(pixel.grey, 255);
  }
  // An outline: the corners and the dial between the hand and the rim stay clear.
  EXPECT_EQ(image.at(0, 35).alpha, 0);
  EXPECT_EQ(image.at(12, 24).alpha, 0);
  EXPECT_GT(image.at(18, 31).alpha, 200);
  // Covering under half of the pixels separates an outline from a filled shape.
  EXPECT_LT(covered, kTrayImageSize * kTrayImageSize / 2);
}

}  // namespace
}  // namespace velmora
