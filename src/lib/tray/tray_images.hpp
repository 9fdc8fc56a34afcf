#pragma once

#include <cstdint>
#include <span>

namespace velmora {

enum class TrayImage {
  normal,   // a dark rounded square with a light wave emblem
  running,  // a white stopwatch outline on a transparent ground, while a focus session runs
};

inline constexpr int kTrayImageSize = 36;

// The tray icon's pictures as 36 × 36 PNG files in 8-bit grey with alpha. They are drawn in
// code on first use and kept for the life of the process, so the bytes stay valid.
std::span<const std::uint8_t> tray_image_png(TrayImage image);

}  // namespace velmora
