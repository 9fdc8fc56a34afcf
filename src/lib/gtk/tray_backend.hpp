#pragma once

// The tray icon on Linux desktops. Two backends behind the core's `TrayIcon`:
// - GtkStatusIcon, for X11 system trays (the XEmbed tray of XFCE, MATE, LXDE, Cinnamon, i3bar,
//   trayer and the like): it reports the button release and the icon's rectangle;
// - our own StatusNotifierItem over D-Bus, for panels that host those items (KDE Plasma, GNOME
//   Shell with the AppIndicator extension, waybar and other Wayland bars): the panel calls
//   `Activate(x, y)` with the click position.
// The choice is made once at start: the StatusNotifierItem when a watcher is on the session bus.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "gtk/gobject_ptr.hpp"
#include "tray/tray_platform.hpp"

namespace velmora::gtk {

// What the icon reports, on the event-loop thread.
struct TrayEvents {
  // A release of the left button on the icon, with the icon's rectangle in logical pixels.
  std::function<void(const LogicalRect&)> left_click;
  // The id of the menu item the user chose (one of `kTrayMenuItems`).
  std::function<void(std::string_view)> menu_item;
};

// Installs the tray icon with the normal image, the tooltip and the menu.
std::unique_ptr<TrayIcon> create_tray_icon(TrayEvents events);

// Decodes one of the tray images; on failure answers null and sets `error` to the reason.
GObjectPtr<GdkPixbuf> decode_tray_png(std::span<const std::uint8_t> png, std::string& error);

}  // namespace velmora::gtk
