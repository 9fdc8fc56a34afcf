#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gtk/gobject_ptr.hpp"
#include "gtk/tray_backend.hpp"
#include "gtk/tray_menu.hpp"

namespace velmora::gtk {

inline constexpr const char* kStatusNotifierWatcher = "org.kde.StatusNotifierWatcher";

// Whether `bus` has a StatusNotifierItem watcher that can show our item: one is running and does
// not say that no panel is there to display items.
bool status_notifier_host_available(GDBusConnection* bus);

// The icon as a StatusNotifierItem ("org.kde.StatusNotifierItem-<pid>-1", object
// "/StatusNotifierItem"), registered with the watcher, and again whenever a watcher
// (re)appears. The panel draws it from pixmap data. Left click: `Activate(x, y)`, whose point
// stands in for the icon's rectangle; right click: `ContextMenu(x, y)` (and middle click:
// `SecondaryActivate(x, y)`) open our own menu at that point.
class StatusNotifierTray : public TrayIcon {
 public:
  explicit StatusNotifierTray(GDBusConnection* bus, TrayEvents events);
  StatusNotifierTray(const StatusNotifierTray&) = delete;
  StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;
  ~StatusNotifierTray() override;

  OpResult set_image(std::span<const std::uint8_t> png) override;
  OpResult set_title(const std::optional<std::string>& title) override;

 private:
  struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb;  // ARGB32 in network byte order, as the protocol wants
  };

  static void on_method_call(GDBusConnection*, const char* sender, const char* path,
                             const char* interface, const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const char* sender, const char* path,
                                   const char* interface, const char* property, GError** error,
                                   gpointer self);
  static void on_name_acquired(GDBusConnection*, const char* name, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const char* name, const char* owner,
                                  gpointer self);
  static void on_registered(GObject* bus, GAsyncResult* result, gpointer self);

  GVariant* property(std::string_view name) const;
  void register_with_watcher();
  void emit(const char* signal, GVariant* parameters = nullptr);

  GObjectPtr<GDBusConnection> bus_;
  TrayEvents events_;
  TrayMenu menu_;
  std::string bus_name_;
  Pixmap pixmap_;
  std::string label_;
  GObjectPtr<GCancellable> cancellable_;
  unsigned object_id_ = 0;
  unsigned name_id_ = 0;
  unsigned watch_id_ = 0;
  bool name_acquired_ = false;
  bool watcher_present_ = false;
};

}  // namespace velmora::gtk
