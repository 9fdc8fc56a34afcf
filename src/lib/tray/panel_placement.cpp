/*
 * Turns a tray-icon rectangle into the panel's top-left corner. The icon is scaled to physical
 * pixels and the panel is centred under it. The monitor holding the icon's centre then clamps the
 * panel sideways and from the top, and the panel flips above the icon if it would pass that
 * monitor's work-area bottom. round_to_pixel converts the result to integer coordinates.
 */
#include "tray/panel_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

std::int32_t round_to_pixel(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  // Clamping before the cast keeps an out-of-range double from reaching the int32 conversion; for
  // example, 3e9 becomes 2147483647.
  return static_cast<std::int32_t>(std::clamp(std::round(value), kMin, kMax));
}

namespace {

const Monitor* monitor_containing(std::span<const Monitor> monitors, double x) {
  for (const Monitor& monitor : monitors) {
    double left = monitor.area.x;
    double right = left + monitor.area.width;
    // Both edges are inclusive, so a centre exactly on a shared border picks whichever monitor
    // comes first in the list.
    if (x >= left && x <= right) return &monitor;
  }
  return nullptr;
}

}  // namespace

PhysicalPoint place_tray_panel(const LogicalRect& icon, double scale, PhysicalSize panel,
                               std::span<const Monitor> monitors) {
  double icon_x = icon.x * scale;
  double icon_y = icon.y * scale;
  double icon_w = icon.width * scale;
  double icon_h = icon.height * scale;
  double panel_w = panel.width;
  double panel_h = panel.height;

  double centre_x = icon_x + icon_w * 0.5;
  double x = centre_x - panel_w * 0.5;
  double y = icon_y + icon_h + kPanelIconGap;

  if (const Monitor* monitor = monitor_containing(monitors, centre_x)) {
    const PhysicalRect& area = monitor->area;
    double min_x = area.x + kPanelEdgeMargin;
    // The cast makes the sum in double, so a large x plus width cannot overflow int32.
    double max_x = double(area.x) + area.width - panel_w - kPanelEdgeMargin;
    if (min_x <= max_x) x = std::clamp(x, min_x, max_x);

    double top = area.y + kPanelIconGap;
    y = std::max(y, top);
    double work_bottom = double(monitor->work_area.y) + monitor->work_area.height;
    // The flipped position is still held at `top`. A panel taller than the space above therefore
    // overlaps the icon rather than leaving the monitor; for example, icon_y 1040 and panel_h 400
    // give y = 634.
    if (y + panel_h > work_bottom) y = std::max(icon_y - kPanelIconGap - panel_h, top);
  }
  return {round_to_pixel(x), round_to_pixel(y)};
}

}  // namespace velmora
