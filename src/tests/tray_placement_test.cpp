#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tray/panel_placement.hpp"

namespace velmora {
namespace {

constexpr PhysicalRect kFullHd{0, 0, 1920, 1080};
constexpr PhysicalRect kFullHdTopBar{0, 27, 1920, 1053};
constexpr PhysicalRect kFullHdBottomBar{0, 0, 1920, 1040};

Monitor monitor(PhysicalRect area, std::optional<PhysicalRect> work_area = std::nullopt) {
  return {area, work_area.value_or(area)};
}

struct PlacementCase {
  const char* name;
  LogicalRect icon;
  double scale;
  PhysicalSize panel;
  std::vector<Monitor> monitors;
  PhysicalPoint expected;
  friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
};

class PanelPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PanelPlacementTest, PlacesThePanelsTopLeftCorner) {
  const PlacementCase& c = GetParam();
  PhysicalPoint placed = place_tray_panel(c.icon, c.scale, c.panel, c.monitors);
  EXPECT_EQ(placed.x, c.expected.x);
  EXPECT_EQ(placed.y, c.expected.y);
}

constexpr std::int32_t kMaxI32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinI32 = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Table, PanelPlacementTest,
    ::testing::Values(
        // Icon centre 1012: 1012 - 160 = 852; 0 + 24 + 6 below the icon.
        PlacementCase{"CentredUnderTheIcon",
                      {1000, 3, 24, 24},
                      1,
                      {320, 432},
                      {monitor(kFullHd, kFullHdTopBar)},
                      {852, 33}},
        PlacementCase{"ClampedEightInsideTheLeftEdge",
                      {0, 0, 24, 24},
                      1,
                      {320, 432},
                      {monitor(kFullHd)},
                      {8, 30}},
        // 1920 - 320 - 8 = 1592.
        PlacementCase{"ClampedEightInsideTheRightEdge",
                      {1900, 0, 20, 24},
                      1,
                      {320, 432},
                      {monitor(kFullHd)},
                      {1592, 30}},
        // 300 < 320 + 16: no room for both margins, so the centred place stays.
        PlacementCase{"NarrowMonitorLeftUnclamped",
                      {10, 0, 20, 20},
                      1,
                      {320, 432},
                      {monitor({0, 0, 300, 800})},
                      {-140, 26}},
        // Centre 1935 lies on the second monitor, whose left margin moves the panel.
        PlacementCase{"MonitorChosenByTheIconCentre",
                      {1925, 0, 20, 20},
                      1,
                      {320, 432},
                      {monitor(kFullHd), monitor({1920, 0, 1280, 1024})},
                      {1928, 26}},
        // Centre 1920 is the shared edge: both spans include it, the first in order wins.
        PlacementCase{"SharedEdgeGoesToTheFirstMonitor",
                      {1910, 0, 20, 20},
                      1,
                      {320, 432},
                      {monitor(kFullHd), monitor({1920, 0, 1280, 1024})},
                      {1592, 26}},
        // A monitor lower than the icon keeps the panel 6 px below its own top.
        PlacementCase{"KeptBelowTheMonitorTop",
                      {2500, 150, 20, 20},
                      1,
                      {320, 432},
                      {monitor(kFullHd), monitor({1920, 200, 1280, 1024})},
                      {2350, 206}},
        // Logical (500, 0, 24, 24) at scale 2 is (1000, 0, 48, 48): centre 1024, 1024 - 320.
        PlacementCase{"ScaleFactorTwo",
                      {500, 0, 24, 24},
                      2,
                      {640, 864},
                      {monitor({0, 0, 3840, 2160})},
                      {704, 54}},
        // Below would end at 1082 + 432, past the work area ending at 1040: open above instead,
        // 1044 - 6 - 432, and still 8 px inside the right edge.
        PlacementCase{"BottomTaskbarOpensAboveTheIcon",
                      {1800, 1044, 32, 32},
                      1,
                      {320, 432},
                      {monitor(kFullHd, kFullHdBottomBar)},
                      {1592, 606}},
        // Ending exactly at the work area's bottom still fits below.
        PlacementCase{"BelowWhenItEndsAtTheWorkAreaBottom",
                      {1000, 578, 24, 24},
                      1,
                      {320, 432},
                      {monitor(kFullHd, kFullHdBottomBar)},
                      {852, 608}},
        // Opening above would cross the monitor's top: it stays 6 px below the top instead.
        PlacementCase{"AboveNeverCrossesTheMonitorTop",
                      {100, 300, 24, 24},
                      1,
                      {320, 432},
                      {monitor({0, 0, 1024, 500})},
                      {8, 6}},
        // No monitor holds the icon's centre: nothing is clamped.
        PlacementCase{"NoMonitorKeepsTheCentredPlace",
                      {5000, 0, 24, 24},
                      1,
                      {320, 432},
                      {monitor(kFullHd)},
                      {4852, 30}},
        PlacementCase{
            "UnknownMonitorsKeepTheCentredPlace", {0, 0, 24, 24}, 1, {320, 432}, {}, {-148, 30}},
        // -99.5 - 160 = -259.5 and, with an odd width, 1012 - 160.5 = 851.5.
        PlacementCase{
            "HalvesRoundAwayFromZeroNegative", {-100, -30, 1, 1}, 1, {320, 100}, {}, {-260, -23}},
        PlacementCase{
            "HalvesRoundAwayFromZeroPositive", {1000, 0, 24, 24}, 1, {321, 100}, {}, {852, 30}},
        PlacementCase{
            "HalfPixelIconAtScaleOneAndAHalf", {-10.5, 0, 1, 1}, 1.5, {320, 100}, {}, {-175, 8}},
        PlacementCase{"SaturatesToThe32BitRange",
                      {3e9, -3e9, 24, 24},
                      1,
                      {320, 432},
                      {},
                      {kMaxI32, kMinI32}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST(RoundToPixel, RoundsHalvesAwayFromZeroAndSaturates) {
  EXPECT_EQ(round_to_pixel(2.5), 3);
  EXPECT_EQ(round_to_pixel(-2.5), -3);
  EXPECT_EQ(round_to_pixel(2.4999), 2);
  EXPECT_EQ(round_to_pixel(-0.4), 0);
  EXPECT_EQ(round_to_pixel(2147483647.4), kMaxI32);
  EXPECT_EQ(round_to_pixel(1e300), kMaxI32);
  EXPECT_EQ(round_to_pixel(-1e300), kMinI32);
  EXPECT_EQ(round_to_pixel(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace velmora
