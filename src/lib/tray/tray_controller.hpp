#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tray/tray_platform.hpp"

namespace velmora {

// The desktop services the tray logic works with. All references must outlive the controller.
struct TrayPlatform {
  WindowDirectory& windows;
  MonitorList& monitors;
  EventEmitter& events;
  AppExit& app;
  // Wall-clock milliseconds since 1970-01-01 UTC (a negative value counts as 0).
  std::function<std::int64_t()> now_ms;
};

// A click on the icon that arrives this soon after the panel lost focus was the click that took
// the focus away, so it must leave the panel closed rather than reopen it.
inline constexpr std::uint64_t kPanelReopenGuardMs = 250;

// The tray's behaviour and its state for the life of the process; runs on the event-loop thread.
//
// A backend wires it up like this:
// - after creating the icon (normal image, tooltip, menu): `set_tray_icon(&icon)`;
// - release of the left button on the icon: `toggle_tray_panel(icon rectangle)`; presses,
//   double clicks and pointer motion do nothing;
// - release of the right button: pop the menu up at the pointer, its bottom edge there
//   (the backend's own job; the controller is not involved);
// - a menu item chosen: `activate_menu_item(id)`;
// - the "tray-panel" window loses the keyboard focus: `on_panel_focus_lost()`;
// - `register_tray_commands` (tray/tray_commands.hpp) for the page's four commands.
class TrayController {
 public:
  explicit TrayController(TrayPlatform platform);

  // The backend attaches the icon once it exists; without one (the default, or null) the title
  // command fails with "托盘图标未初始化". The icon is not owned and must outlive its use here.
  // Attaching also shows a title that was held for it (see `expect_tray_icon`).
  void set_tray_icon(TrayIcon* icon);
  // The backend shows its icon a little after start (after the main window's first paint);
  // until then a title is held, answered with success, and shown once the icon is attached.
  void expect_tray_icon() { icon_expected_ = true; }

  // A release of the left button on the icon, with the icon's rectangle at that moment. Shows
  // and places the panel next to the icon, or hides it when it is open.
  void toggle_tray_panel(const LogicalRect& icon);
  // The panel lost the keyboard focus: remember when, and hide it.
  void on_panel_focus_lost();
  // Shows, restores and focuses the main window, then hides the panel.
  OpResult show_main_window();
  // One of `kTrayMenuItems` was chosen; its failures are ignored. Unknown ids do nothing.
  void activate_menu_item(std::string_view id);

  // The four tray commands.
  void tray_quit();
  OpResult tray_open_main(const std::optional<std::string>& page);
  OpResult tray_hide_panel();
  OpResult tray_set_title(const std::optional<std::string>& title);

  std::uint64_t last_panel_hide_ms() const { return last_panel_hide_ms_; }
  bool tray_icon_running() const { return tray_icon_running_; }

 private:
  std::uint64_t now() const;

  TrayPlatform platform_;
  TrayIcon* icon_ = nullptr;
  bool icon_expected_ = false;
  std::optional<std::optional<std::string>> held_title_;
  std::uint64_t last_panel_hide_ms_ = 0;
  bool tray_icon_running_ = false;
};

}  // namespace velmora
