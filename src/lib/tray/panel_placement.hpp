#pragma once

#include <cstdint>
#include <span>

#include "tray/tray_platform.hpp"

namespace velmora {

// Physical pixels between the icon and the panel, and between the panel and a monitor's top.
inline constexpr double kPanelIconGap = 6;
// Physical pixels the panel keeps from a monitor's left and right edges.
inline constexpr double kPanelEdgeMargin = 8;

// Where the panel's outer top-left corner goes for a click on the tray icon.
// `icon` is the icon rectangle in logical pixels, `scale` the panel's scale factor, `panel` its
// outer size in physical pixels and `monitors` the system's monitors (empty when unknown).
//
// The panel is centred under the icon with a 6 px gap and kept 8 px inside the left and right
// edges of the first monitor whose horizontal span contains the icon's centre (a monitor too
// narrow for that leaves it unclamped) and 6 px below that monitor's top. When the panel would
// then reach past the bottom of the monitor's work area (an icon in a bottom taskbar) it opens
// above the icon instead, with the same gap, so it never opens off-screen.
PhysicalPoint place_tray_panel(const LogicalRect& icon, double scale, PhysicalSize panel,
                               std::span<const Monitor> monitors);

// Nearest integer with halves away from zero, saturated to the signed 32-bit range (NaN gives 0).
std::int32_t round_to_pixel(double value);

}  // namespace velmora
