#pragma once

// What the tray logic needs from the desktop: windows, monitors, the tray icon, events and
// process exit. The GTK backend implements these (GtkStatusIcon and StatusNotifierItem alike);
// tests fake them. Every call happens on the event-loop thread.
//
// Coordinates are physical pixels unless a name says "logical". Operations that can fail return
// an `OpResult` carrying the platform's own failure text, because some commands hand that text
// to the page unchanged; readings that can fail return an empty optional. Events go out through
// the shell's `EventEmitter` (shell/shell_platform.hpp).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/window_table.hpp"
#include "command_registry.hpp"
#include "shell/shell_platform.hpp"

namespace velmora {

// Names shared by the core and every backend (the window labels are in app/window_table.hpp).
inline constexpr std::string_view kTrayIconId = "velmora-tray";
inline constexpr std::string_view kTrayTooltip = "番茄钟";
inline constexpr std::string_view kTrayPanelShownEvent = "tray-panel-shown";
inline constexpr std::string_view kTrayNavigateEvent = "tray-navigate";

// The context menu, in display order: plain enabled items, no separator, no shortcut. A backend
// builds one item per entry and hands the id to `TrayController::activate_menu_item`.
struct TrayMenuItem {
  std::string_view id;
  std::string_view text;
};
inline constexpr std::string_view kTrayShowMainItem = "tray-show-main";
inline constexpr std::string_view kTrayQuitItem = "tray-quit";
inline constexpr TrayMenuItem kTrayMenuItems[] = {
    {kTrayShowMainItem, "打开主窗口"},
    {kTrayQuitItem, "退出澜刻"},
};

struct PhysicalPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPoint&) const = default;
};

struct PhysicalSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct PhysicalRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The tray icon's rectangle as the tray reports it at click time, in logical pixels; the
// core multiplies it by the panel's scale factor. A StatusNotifierItem only reports the click
// point, so its backend passes a small square centred on that point.
struct LogicalRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct Monitor {
  PhysicalRect area;       // the whole monitor
  PhysicalRect work_area;  // the monitor minus panels and taskbars (equal to `area` if unknown)
};

// One top-level window of the application.
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;

  // Map the window (without stealing focus by itself).
  virtual OpResult show() = 0;
  // Unmap the window; the page inside keeps running.
  virtual OpResult hide() = 0;
  // Undo a minimisation (iconify); a window that is not minimised is left as it is.
  virtual OpResult unminimize() = 0;
  // Give the window the keyboard focus (present it).
  virtual OpResult focus() = 0;
  // Move the outer top-left corner, frame included, to `position`.
  virtual OpResult set_outer_position(PhysicalPoint position) = 0;
  // Whether the window is currently mapped; empty when that cannot be told.
  virtual std::optional<bool> is_visible() = 0;
  // Physical pixels per logical pixel of the monitor the window is on; empty when unknown.
  virtual std::optional<double> scale_factor() = 0;
  // Current outer size, frame included; empty when unknown.
  virtual std::optional<PhysicalSize> outer_size() = 0;
};

using WindowDirectory = WindowLookup<WindowHandle>;

class MonitorList {
 public:
  virtual ~MonitorList() = default;
  // Every monitor in the system's own order; empty when the list cannot be read.
  virtual std::vector<Monitor> monitors() = 0;
};

// The one tray icon ("velmora-tray"). The backend creates it with the normal image, the
// tooltip `kTrayTooltip` and the menu `kTrayMenuItems`; afterwards only these two change.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Decode `png` (one of `tray_image_png`) and make it the icon's picture. A decoding or
  // setting failure is reported with its text and leaves the previous picture.
  virtual OpResult set_image(std::span<const std::uint8_t> png) = 0;
  // The text shown beside the icon where the tray supports it; empty optional removes it.
  virtual OpResult set_title(const std::optional<std::string>& title) = 0;
};

class AppExit {
 public:
  virtual ~AppExit() = default;
  // Ask the event loop to end and the process to exit with `code`. Must return first: a
  // command that calls it still has its reply to deliver.
  virtual void request_exit(int code) = 0;
};

}  // namespace velmora
