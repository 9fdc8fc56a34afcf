/*
 * Picks the tray backend at start-up and turns tray PNG bytes into pixbufs. create_tray_icon uses
 * the StatusNotifierItem when a session bus is reachable and status_notifier_host_available
 * reports a host, and the GtkStatusIcon otherwise. decode_tray_png writes the bytes into a PNG
 * loader and returns a reference of its own to the finished image.
 */
#include "gtk/tray_backend.hpp"

#include <gio/gio.h>

#include "gtk/tray_status_icon.hpp"
#include "gtk/tray_status_notifier.hpp"

namespace velmora::gtk {

std::unique_ptr<TrayIcon> create_tray_icon(TrayEvents events) {
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus =
      GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  g_clear_error(&error);  // no session bus: only an X11 tray can show the icon
  if (bus && status_notifier_host_available(bus.get())) {
    return std::make_unique<StatusNotifierTray>(bus.get(), std::move(events));
  }
  return std::make_unique<StatusIconTray>(std::move(events));
}

GObjectPtr<GdkPixbuf> decode_tray_png(std::span<const std::uint8_t> png, std::string& error) {
  GObjectPtr<GdkPixbufLoader> loader =
      GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) {
    error = "图标图像无法解码";
    return {};
  }
  GError* failure = nullptr;
  bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &failure);
  // Close even after a failed write; closing is also what reports truncated data.
  bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &failure : nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (!pixbuf) {
    error = failure ? failure->message : "图标图像无法解码";
    g_clear_error(&failure);
    return {};
  }
  // gdk_pixbuf_loader_get_pixbuf gives a pixbuf the loader owns, so a reference of our own is
  // taken before the loader is released on return.
  return GObjectPtr<GdkPixbuf>::retain(pixbuf);
}

}  // namespace velmora::gtk
