#include "gtk/tray_status_icon.hpp"

#include <string>

#include "tray/tray_images.hpp"

// GtkStatusIcon is deprecated in GTK 3 but remains the way to reach an XEmbed tray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace velmora::gtk {

StatusIconTray::StatusIconTray(TrayEvents events)
    : events_(std::move(events)),
      menu_(events_.menu_item),
      // Created hidden: the name below can only be given to an icon that is not on screen yet.
      icon_(GObjectPtr<GtkStatusIcon>::adopt(
          GTK_STATUS_ICON(g_object_new(GTK_TYPE_STATUS_ICON, "visible", FALSE, nullptr)))) {
  // The icon's X window carries the id as its class name, which lets tools find it.
  gtk_status_icon_set_name(icon_.get(), std::string(kTrayIconId).c_str());
  gtk_status_icon_set_tooltip_text(icon_.get(), std::string(kTrayTooltip).c_str());
  (void)set_image(tray_image_png(TrayImage::normal));
  g_signal_connect(icon_.get(), "button-release-event", G_CALLBACK(on_button_release), this);
  gtk_status_icon_set_visible(icon_.get(), TRUE);
}

StatusIconTray::~StatusIconTray() {
  g_signal_handlers_disconnect_by_data(icon_.get(), this);
  gtk_status_icon_set_visible(icon_.get(), FALSE);
}

OpResult StatusIconTray::set_image(std::span<const std::uint8_t> png) {
  std::string error;
  GObjectPtr<GdkPixbuf> pixbuf = decode_tray_png(png, error);
  if (!pixbuf) return OpResult::failure(error);
  gtk_status_icon_set_from_pixbuf(icon_.get(), pixbuf.get());
  return OpResult::success();
}

OpResult StatusIconTray::set_title(const std::optional<std::string>& title) {
  // An XEmbed tray has no place for text beside the icon; the title names the icon for
  // screen readers.
  gtk_status_icon_set_title(icon_.get(), title ? title->c_str() : "");
  return OpResult::success();
}

gboolean StatusIconTray::on_button_release(GtkStatusIcon* icon, GdkEventButton* event,
                                           gpointer data) {
  auto* self = static_cast<StatusIconTray*>(data);
  if (event->type != GDK_BUTTON_RELEASE) return FALSE;
  if (event->button == GDK_BUTTON_PRIMARY) {
    GdkRectangle area{};
    if (!gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr)) {
      // Not embedded in a tray right now: the pointer is the best guess of where it is.
      area = {static_cast<int>(event->x_root), static_cast<int>(event->y_root), 1, 1};
    }
    if (self->events_.left_click) {
      self->events_.left_click(
          LogicalRect{double(area.x), double(area.y), double(area.width), double(area.height)});
    }
    return TRUE;
  }
  if (event->button == GDK_BUTTON_SECONDARY) {
    self->menu_.popup(static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                      reinterpret_cast<const GdkEvent*>(event));
    return TRUE;
  }
  return FALSE;
}

}  // namespace velmora::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
