/*
 * Exports this process's tray icon as a StatusNotifierItem on the session bus and passes the
 * panel's calls on to TrayEvents and the tray menu. The constructor exports the object at
 * kItemPath, asks for a per-process bus name and watches the watcher's name; the later of name
 * acquisition and watcher appearance registers the item with the watcher. Image and title changes
 * are stored first, then announced with NewIcon and XAyatanaNewLabel so panels read the new values
 * through property(). status_notifier_host_available is the start-up test of whether this backend
 * can be seen at all.
 */
#include "gtk/tray_status_notifier.hpp"

#include <unistd.h>

#include <memory>
#include <string_view>

#include "tray/tray_images.hpp"

namespace velmora::gtk {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// Bounds each synchronous check and the registration call, so a stalled bus service holds start-up
// up for at most this long per call.
constexpr int kWatcherTimeoutMs = 2000;
// The panel reports only the click point; a square about the size of a panel icon around it
// stands in for the icon, so the panel opens just clear of the bar that was clicked.
constexpr double kClickSquare = 24;

// GDBus dispatches only the methods and readable properties listed here, and property() answers
// each property with the type given here.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

struct NodeInfoUnref {
  void operator()(GDBusNodeInfo* info) const { g_dbus_node_info_unref(info); }
};

// Parses the XML once on first use and keeps the node until the process ends; the item interface
// is its only interface.
GDBusInterfaceInfo* item_interface() {
  static const std::unique_ptr<GDBusNodeInfo, NodeInfoUnref> node(
      g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
  return node->interfaces[0];
}

// A new floating empty array of the pixmap type; whichever variant or property reply it is placed
// in takes that floating reference.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

// False when the bus call fails or nobody owns the watcher name; otherwise the watcher's
// IsStatusNotifierHostRegistered decides. The two calls block for up to kWatcherTimeoutMs each.
bool status_notifier_host_available(GDBusConnection* bus) {
  GError* error = nullptr;
  GVariant* owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kStatusNotifierWatcher), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kWatcherTimeoutMs, nullptr, &error);
  if (!owned) {
    g_clear_error(&error);
    return false;
  }
  gboolean has_owner = FALSE;
  g_variant_get(owned, "(b)", &has_owner);
  g_variant_unref(owned);
  if (!has_owner) return false;

  // A watcher without a panel shows nothing; one that cannot tell gets the benefit of the doubt.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kStatusNotifierWatcher, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kStatusNotifierWatcher, "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kWatcherTimeoutMs, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return true;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // Only a boolean false says no host: a value of another type counts as hosted, as does a failed
  // read above.
  bool hosted =
      !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return hosted;
}

// The bus name embeds the process id, so two running copies never ask for the same name; pid 4242
// gives org.kde.StatusNotifierItem-4242-1. The first set_image runs while object_id_ is still 0,
// so it stores the pixmap without a signal and property() serves it later.
StatusNotifierTray::StatusNotifierTray(GDBusConnection* bus, TrayEvents events)
    : bus_(GObjectPtr<GDBusConnection>::retain(bus)),
      events_(std::move(events)),
      menu_(events_.menu_item),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
  (void)set_image(tray_image_png(TrayImage::normal));

  // Static because GDBus keeps using this table for as long as the object stays registered; there
  // is no set_property handler since every property is read-only.
  static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
  GError* error = nullptr;
  object_id_ = g_dbus_connection_register_object(bus_.get(), kItemPath, item_interface(), &vtable,
                                                 this, nullptr, &error);
  // On failure object_id_ stays 0, so emit() drops every signal, while the name is still requested
  // below.
  if (!object_id_) {
    g_warning("tray: cannot export the status notifier item: %s", error->message);
    g_clear_error(&error);
  }
  name_id_ =
      g_bus_own_name_on_connection(bus_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   on_name_acquired, nullptr, this, nullptr);
  // on_watcher_appeared also runs soon after this call when the watcher already owns its name. The
  // vanished handler only clears watcher_present_, so a watcher that comes back triggers a fresh
  // registration once our name is held.
  watch_id_ = g_bus_watch_name_on_connection(
      bus_.get(), kStatusNotifierWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE, on_watcher_appeared,
      [](GDBusConnection*, const char*, gpointer self) {
        static_cast<StatusNotifierTray*>(self)->watcher_present_ = false;
      },
      this, nullptr);
}

// Cancelling first makes a registration still in flight finish with G_IO_ERROR_CANCELLED, which
// on_registered does not log.
StatusNotifierTray::~StatusNotifierTray() {
  g_cancellable_cancel(cancellable_.get());
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (name_id_) g_bus_unown_name(name_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_.get(), object_id_);
}

// Converts the PNG into the ARGB pixmap that IconPixmap carries. gdk_pixbuf_add_alpha yields
// 4-byte RGBA pixels even from an image without alpha, and each pixel is reordered to A, R, G, B:
// opaque red, RGBA 255,0,0,255, becomes 255,255,0,0. On any failure the previous pixmap stays in
// place.
OpResult StatusNotifierTray::set_image(std::span<const std::uint8_t> png) {
  std::string error;
  GObjectPtr<GdkPixbuf> pixbuf = decode_tray_png(png, error);
  if (!pixbuf) return OpResult::failure(error);
  GObjectPtr<GdkPixbuf> rgba =
      GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(pixbuf.get(), FALSE, 0, 0, 0));
  if (!rgba) return OpResult::failure("图标图像无法转换");

  Pixmap pixmap;
  pixmap.width = gdk_pixbuf_get_width(rgba.get());
  pixmap.height = gdk_pixbuf_get_height(rgba.get());
  // Rows may be padded past width * 4 bytes, so each row starts at y * stride.
  int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  pixmap.argb.reserve(std::size_t(pixmap.width) * pixmap.height * 4);
  for (int y = 0; y < pixmap.height; ++y) {
    const guint8* row = pixels + std::size_t(y) * stride;
    for (int x = 0; x < pixmap.width; ++x) {
      const guint8* rgba_pixel = row + x * 4;
      pixmap.argb.insert(pixmap.argb.end(),
                         {rgba_pixel[3], rgba_pixel[0], rgba_pixel[1], rgba_pixel[2]});
    }
  }
  // Replaced only after the whole conversion has succeeded.
  pixmap_ = std::move(pixmap);
  emit("NewIcon");
  return OpResult::success();
}

OpResult StatusNotifierTray::set_title(const std::optional<std::string>& title) {
  // The item's own title names the application; the running time goes into the label that
  // panels supporting it show beside the icon.
  label_ = title.value_or("");
  // Both signal arguments, like both label properties, carry label_.
  emit("XAyatanaNewLabel", g_variant_new("(ss)", label_.c_str(), label_.c_str()));
  return OpResult::success();
}

// Without an exported object there is nothing to announce; a floating parameters variant is sunk
// and unreffed so it is not leaked. Otherwise emit_signal consumes it, and the null destination
// broadcasts the signal to every listener.
void StatusNotifierTray::emit(const char* signal, GVariant* parameters) {
  if (!object_id_) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return;
  }
  GError* error = nullptr;
  if (!g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, kItemInterface, signal,
                                     parameters, &error)) {
    g_warning("tray: cannot announce %s: %s", signal, error->message);
    g_clear_error(&error);
  }
}

// Returns a new floating variant on each read. The tooltip is copied into a std::string to get a
// terminated C string for g_variant_new_string.
GVariant* StatusNotifierTray::property(std::string_view name) const {
  std::string tooltip_title(kTrayTooltip);
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(std::string(kTrayIconId).c_str());
  if (name == "Title") return g_variant_new_string(tooltip_title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "IconPixmap") {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    // Before any image has decoded, the answer is an empty array rather than a zero-sized entry.
    // g_variant_new_fixed_array copies the bytes, so a later set_image leaves a reply already
    // built unchanged.
    if (!pixmap_.argb.empty()) {
      g_variant_builder_add(&builder, "(ii@ay)", pixmap_.width, pixmap_.height,
                            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap_.argb.data(),
                                                      pixmap_.argb.size(), 1));
    }
    return g_variant_builder_end(&builder);
  }
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
  if (name == "ToolTip") {
    // Icon name, icon pixmaps, title and body: only the title is filled, with the tooltip text.
    return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), tooltip_title.c_str(), "");
  }
  if (name == "XAyatanaLabel" || name == "XAyatanaLabelGuide") {
    return g_variant_new_string(label_.c_str());
  }
  // IconThemePath, IconName, OverlayIconName, AttentionIconName, AttentionMovieName: the
  // picture travels as pixmap data only.
  return g_variant_new_string("");
}

// Never sets an error: GDBus passes only listed properties, and every name without its own case
// gets the empty string.
GVariant* StatusNotifierTray::on_get_property(GDBusConnection*, const char*, const char*,
                                              const char*, const char* property, GError**,
                                              gpointer self) {
  return static_cast<StatusNotifierTray*>(self)->property(property);
}

void StatusNotifierTray::on_method_call(GDBusConnection*, const char*, const char*, const char*,
                                        const char* method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifierTray*>(data);
  std::string_view name(method);
  gint32 x = 0;
  gint32 y = 0;
  // GDBus has already checked the arguments against the introspection data, so the other three
  // methods carry (ii); Scroll carries (is) and is answered without any action.
  if (name != "Scroll") g_variant_get(parameters, "(ii)", &x, &y);
  // Answer first: the panel waits for the reply, and showing a window may take a moment.
  g_dbus_method_invocation_return_value(invocation, nullptr);

  // The click point becomes a kClickSquare square centred on it: (500, 10) gives x 488, y -2, 24
  // by 24.
  if (name == "Activate") {
    if (self->events_.left_click) {
      self->events_.left_click(
          LogicalRect{x - kClickSquare / 2, y - kClickSquare / 2, kClickSquare, kClickSquare});
    }
  } else if (name == "ContextMenu" || name == "SecondaryActivate") {
    self->menu_.popup(x, y, nullptr);
  }
}

// Registration needs both our name and a watcher; each of these two callbacks sets its own flag
// and registers when the other flag is already set.
void StatusNotifierTray::on_name_acquired(GDBusConnection*, const char*, gpointer data) {
  auto* self = static_cast<StatusNotifierTray*>(data);
  self->name_acquired_ = true;
  if (self->watcher_present_) self->register_with_watcher();
}

void StatusNotifierTray::on_watcher_appeared(GDBusConnection*, const char*, const char*,
                                             gpointer data) {
  auto* self = static_cast<StatusNotifierTray*>(data);
  self->watcher_present_ = true;
  if (self->name_acquired_) self->register_with_watcher();
}

// Asynchronous and tied to cancellable_, with null user data, so on_registered never reaches this
// object. Only the bus name is passed; the watcher finds the item at the default path, kItemPath.
void StatusNotifierTray::register_with_watcher() {
  g_dbus_connection_call(bus_.get(), kStatusNotifierWatcher, kWatcherPath, kStatusNotifierWatcher,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kWatcherTimeoutMs, cancellable_.get(),
                         on_registered, nullptr);
}

// Logs a refusal or timeout but not a cancellation. Nothing retries here; only a watcher that
// appears again leads to another registration.
void StatusNotifierTray::on_registered(GObject* bus, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply) {
    g_variant_unref(reply);
  } else {
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_warning("tray: the status notifier watcher refused the item: %s", error->message);
    }
    g_clear_error(&error);
  }
}

}  // namespace velmora::gtk
