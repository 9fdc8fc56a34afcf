/*
 * Encodes the text as a QR code with libqrencode at error-correction level M, draws each dark
 * module as a one-unit square in a single SVG path shifted by a four-module quiet zone on a white
 * background, and returns that SVG base64-encoded as a data URL.
 */
#include "qr_image.hpp"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

#include "secrets.hpp"

namespace velmora::server {

std::string qr_svg_data_url(const std::string& text) {
  // The deleter frees the code on every exit, including the throw below. Version 0 lets the
  // library pick the smallest version that fits.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), QRcode_free);
  if (!code) throw std::runtime_error("qr: cannot encode the text");
  constexpr int kQuiet = 4;
  const int width = code->width;
  // A code 25 modules wide gives a 33-unit square viewBox.
  const int size = width + 2 * kQuiet;
  std::string path;
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      if (code->data[y * width + x] & 1) {  // bit 0: dark module
        // Each square starts at the module's corner, so module (0,0) becomes "M4 4h1v1h-1z".
        path += "M" + std::to_string(x + kQuiet) + " " + std::to_string(y + kQuiet) + "h1v1h-1z";
      }
    }
  }
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                          std::to_string(size) + " " + std::to_string(size) +
                          "\" shape-rendering=\"crispEdges\"><rect width=\"" +
                          std::to_string(size) + "\" height=\"" + std::to_string(size) +
                          "\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + path + "\"/></svg>";
  return "data:image/svg+xml;base64," + base64(svg);
}

}  // namespace velmora::server
