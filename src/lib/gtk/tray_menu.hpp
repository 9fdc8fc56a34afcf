#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string_view>

#include "gtk/gobject_ptr.hpp"

namespace velmora::gtk {

// The tray's context menu: one plain item per entry of `kTrayMenuItems`, in that order.
class TrayMenu {
 public:
  // `on_item` receives the id of the chosen item.
  explicit TrayMenu(std::function<void(std::string_view)> on_item);
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;
  ~TrayMenu();

  // Opens the menu with its bottom-left corner at the screen point (x, y), in logical pixels;
  // where there is no room above the point it opens below it. `trigger` is the input event that
  // asked for the menu, when there is one.
  void popup(int x, int y, const GdkEvent* trigger);

 private:
  static void on_activate(GtkMenuItem* item, gpointer self);

  std::function<void(std::string_view)> on_item_;
  GObjectPtr<GtkWidget> menu_;
};

}  // namespace velmora::gtk
