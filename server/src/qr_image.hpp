#pragma once

#include <string>

namespace velmora::server {

// A QR code of `text` as an SVG data URL ("data:image/svg+xml;base64,..."), with the usual
// four-module quiet zone, so any <img> can show it without another request.
std::string qr_svg_data_url(const std::string& text);

}  // namespace velmora::server
