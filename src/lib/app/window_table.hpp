#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace velmora {

struct LogicalSize {
  int width;
  int height;
};

// How each of the two windows is created at start; sizes are logical pixels.
struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  LogicalSize size;
  std::optional<LogicalSize> min_size;
  bool resizable;
  bool decorated;
  bool transparent;
  bool visible_at_start;
  bool focused_at_start;
  bool always_on_top;
  bool in_taskbar;
  bool centred;
};

// The windows' labels, shared by the core and every backend.
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kTrayPanelLabel = "tray-panel";
// The panel keeps this width whatever its page asks for; its height is the page's choice.
inline constexpr int kTrayPanelLogicalWidth = 320;

inline constexpr std::array<WindowConfig, 2> kWindowTable{{
    {kMainWindowLabel, "index.html", "澜刻", {1280, 820}, LogicalSize{1080, 720},
     /*resizable=*/true, /*decorated=*/true, /*transparent=*/false, /*visible_at_start=*/true,
     /*focused_at_start=*/true, /*always_on_top=*/false, /*in_taskbar=*/true, /*centred=*/true},
    {kTrayPanelLabel, "index.html?window=tray", "番茄钟", {kTrayPanelLogicalWidth, 432}, std::nullopt,
     /*resizable=*/false, /*decorated=*/false, /*transparent=*/true, /*visible_at_start=*/false,
     /*focused_at_start=*/false, /*always_on_top=*/true, /*in_taskbar=*/false, /*centred=*/false},
}};

// The page's address under the application's own origin.
inline constexpr std::string_view kAppOrigin = "velmora://app";

}  // namespace velmora
