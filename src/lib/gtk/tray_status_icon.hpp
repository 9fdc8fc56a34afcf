/*
 * Declares the XEmbed tray backend: one GtkStatusIcon whose left-button releases go to
 * events_.left_click and whose right-button releases open menu_.
 */
#pragma once

#include <gtk/gtk.h>

#include "gtk/gobject_ptr.hpp"
#include "gtk/tray_backend.hpp"
#include "gtk/tray_menu.hpp"

namespace velmora::gtk {

// The icon in an X11 system tray (XEmbed), through GtkStatusIcon.
class StatusIconTray : public TrayIcon {
 public:
  explicit StatusIconTray(TrayEvents events);
  StatusIconTray(const StatusIconTray&) = delete;
  StatusIconTray& operator=(const StatusIconTray&) = delete;
  ~StatusIconTray() override;

  OpResult set_image(std::span<const std::uint8_t> png) override;
  OpResult set_title(const std::optional<std::string>& title) override;

 private:
  static gboolean on_button_release(GtkStatusIcon* icon, GdkEventButton* event, gpointer self);

  // Must stay declared before menu_: the constructor builds menu_ from events_.menu_item, and
  // members are initialised in declaration order.
  TrayEvents events_;
  TrayMenu menu_;
  GObjectPtr<GtkStatusIcon> icon_;
};

}  // namespace velmora::gtk
