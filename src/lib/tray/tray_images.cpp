/*
 * Draws the two tray pictures in code. Each picture is a function from a point on the 36 × 36
 * canvas to a coverage flag and grey level, built from a rounded square, round-capped polylines
 * and a ring. render supersamples that function into (grey, alpha) pairs. tray_image_png encodes
 * both pictures to PNG once and keeps the bytes in function-local statics.
 */
#include "tray/tray_images.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tray/grey_alpha_png.hpp"

namespace velmora {

namespace {

struct Point {
  double x;
  double y;
};

// Distance from p to the segment a–b.
double segment_distance(Point p, Point a, Point b) {
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  double length_sq = dx * dx + dy * dy;
  // t is p's projection onto the line through a and b, as a fraction of the segment. A zero-length
  // segment uses a itself, which makes a stroke whose two points coincide (the hub) a disc.
  double t = length_sq == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length_sq;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A stroke of the given width along a polyline, with round caps.
struct Stroke {
  std::vector<Point> points;
  double width;

  // A stroke with fewer than two points never covers anything, because the loop body never runs.
  bool covers(Point p) const {
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (segment_distance(p, points[i - 1], points[i]) <= width * 0.5) return true;
    }
    return false;
  }
};

bool in_rounded_rect(Point p, double left, double top, double right, double bottom, double radius) {
  // Clamping to the rectangle shrunk by the radius finds the nearest inner point. Within the
  // straight edges the distance is zero, and only the corners test against the circle.
  double cx = std::clamp(p.x, left + radius, right - radius);
  double cy = std::clamp(p.y, top + radius, bottom - radius);
  return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom &&
         std::hypot(p.x - cx, p.y - cy) <= radius;
}

// One crest line of the emblem: a sine wave between two x positions.
Stroke wave(double left, double right, double baseline, double amplitude, double period) {
  Stroke stroke{{}, 2.6};
  // The 1e-9 tolerance keeps the sample at exactly `right` despite float accumulation; 9 to 27 in
  // steps of 0.25 gives 73 points.
  for (double x = left; x <= right + 1e-9; x += 0.25) {
    // A period of 12 over a width of 18 draws one and a half waves.
    double phase = 2 * std::numbers::pi * (x - left) / period;
    stroke.points.push_back({x, baseline - amplitude * std::sin(phase)});
  }
  return stroke;
}

// What a point of an image shows: nothing, or a grey level.
struct Paint {
  bool covered;
  std::uint8_t grey;
};

constexpr std::uint8_t kDark = 0x33;
constexpr std::uint8_t kLight = 0xf2;
constexpr std::uint8_t kWhite = 0xff;

Paint normal_image_at(Point p) {
  static const Stroke kWaves[] = {
      wave(9, 27, 14, 2.4, 12),
      wave(9, 27, 22, 2.4, 12),
  };
  // Points outside the rounded square stay fully transparent, even where a wave would reach.
  if (!in_rounded_rect(p, 1, 1, 35, 35, 8)) return {false, 0};
  for (const Stroke& stroke : kWaves) {
    if (stroke.covers(p)) return {true, kLight};
  }
  return {true, kDark};
}

Paint running_image_at(Point p) {
  constexpr Point kCentre{18, 20.5};
  constexpr double kRingRadius = 11.5;
  constexpr double kRingWidth = 2.6;
  static const Stroke kParts[] = {
      {{{18, 8.5}, {18, 5}}, 2.4},         // stem of the crown
      {{{15.2, 3.6}, {20.8, 3.6}}, 2.6},   // crown
      {{{26.4, 11.3}, {28.4, 9.3}}, 2.4},  // side button
      {{kCentre, {18, 13.5}}, 2.2},        // hand
      {{kCentre, kCentre}, 3.4},           // hub
  };
  // This is the distance from the circle of radius 11.5 itself, so the ring is a band 2.6 wide
  // straddling that circle.
  double ring_distance = std::abs(std::hypot(p.x - kCentre.x, p.y - kCentre.y) - kRingRadius);
  if (ring_distance <= kRingWidth * 0.5) return {true, kWhite};
  for (const Stroke& part : kParts) {
    if (part.covers(p)) return {true, kWhite};
  }
  return {false, 0};
}

// Renders with 4 × 4 samples per pixel so the edges are smooth at this tiny size.
template <typename PaintAt>
std::vector<std::uint8_t> render(PaintAt paint_at) {
  constexpr int kSamples = 4;
  std::vector<std::uint8_t> pixels;
  pixels.reserve(kTrayImageSize * kTrayImageSize * 2);
  for (int row = 0; row < kTrayImageSize; ++row) {
    for (int column = 0; column < kTrayImageSize; ++column) {
      int covered = 0;
      int grey_sum = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // The sample centres sit at 0.125, 0.375, 0.625 and 0.875 within each pixel.
          Point sample{column + (sx + 0.5) / kSamples, row + (sy + 0.5) / kSamples};
          Paint paint = paint_at(sample);
          if (!paint.covered) continue;
          ++covered;
          grey_sum += paint.grey;
        }
      }
      int total = kSamples * kSamples;
      // Grey is the rounded mean over covered samples only, so partial coverage fades through
      // alpha without darkening the colour. With 8 of 16 samples covered, alpha = (2040 + 8) / 16
      // = 128.
      pixels.push_back(static_cast<std::uint8_t>(covered ? (grey_sum + covered / 2) / covered : 0));
      pixels.push_back(static_cast<std::uint8_t>((covered * 255 + total / 2) / total));
    }
  }
  return pixels;
}

}  // namespace

std::span<const std::uint8_t> tray_image_png(TrayImage image) {
  // Both statics are built on the first call, whichever image is asked for, and the language makes
  // that initialisation happen once even with concurrent callers.
  static const std::vector<std::uint8_t> kNormal =
      encode_grey_alpha_png(kTrayImageSize, kTrayImageSize, render(normal_image_at));
  static const std::vector<std::uint8_t> kRunning =
      encode_grey_alpha_png(kTrayImageSize, kTrayImageSize, render(running_image_at));
  // The span points into a static vector, so it stays valid for the life of the process.
  return image == TrayImage::running ? kRunning : kNormal;
}

}  // namespace velmora
