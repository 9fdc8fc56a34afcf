#include "gtk/tray_desktop.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cmath>

namespace velmora::gtk {
namespace {

// Long enough for WebKit to pass a queued command reply on to its page, even on a busy machine,
// before the process ends.
constexpr guint kExitGraceMs = 300;

// The moment a focus request stands for. The panel is often opened from a D-Bus call, where GTK
// has no input event to take a time from; a window manager that prevents focus stealing may refuse
// a request without one, so ask the X server for its current time instead.
guint32 focus_time(GtkWindow* window) {
  guint32 time = gtk_get_current_event_time();
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (time == GDK_CURRENT_TIME && gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    time = gdk_x11_get_server_time(gdk_window);
  }
#endif
  return time;
}

}  // namespace

OpResult TrayWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_.window()));
  return OpResult::success();
}

OpResult TrayWindow::hide() {
  window_.hide();
  return OpResult::success();
}

OpResult TrayWindow::unminimize() {
  gtk_window_deiconify(window_.window());
  return OpResult::success();
}

OpResult TrayWindow::focus() {
  gtk_window_present_with_time(window_.window(), focus_time(window_.window()));
  return OpResult::success();
}

OpResult TrayWindow::set_outer_position(PhysicalPoint position) {
  double scale = scale_factor().value_or(1.0);
  gtk_window_move(window_.window(), static_cast<gint>(std::lround(position.x / scale)),
                  static_cast<gint>(std::lround(position.y / scale)));
  return OpResult::success();
}

std::optional<bool> TrayWindow::is_visible() { return window_.visible(); }

std::optional<double> TrayWindow::scale_factor() {
  return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(window_.window())));
}

std::optional<PhysicalSize> TrayWindow::outer_size() {
  GtkWindow* window = window_.window();
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window && gtk_widget_get_mapped(GTK_WIDGET(window))) {
    // A mapped window knows its frame as well.
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    return PhysicalSize{frame.width * scale, frame.height * scale};
  }
  // Hidden: the size the window will have when it is shown; the panel draws no frame.
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  if (width <= 0 || height <= 0) return std::nullopt;
  return PhysicalSize{width * scale, height * scale};
}

WindowHandle* TrayWindows::find_window(std::string_view label) {
  if (auto found = handles_.find(label); found != handles_.end()) return found->second.get();
  WebWindow* window = shell_.window(label);
  if (!window) return nullptr;
  auto [inserted, _] = handles_.emplace(std::string(label), std::make_unique<TrayWindow>(*window));
  return inserted->second.get();
}

std::vector<Monitor> DisplayMonitors::monitors() {
  std::vector<Monitor> list;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return list;
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area;
    GdkRectangle work;
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    auto physical = [scale](const GdkRectangle& r) {
      return PhysicalRect{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
    };
    list.push_back({physical(area), physical(work)});
  }
  return list;
}

ShellExit::~ShellExit() {
  if (source_) g_source_remove(source_);
}

void ShellExit::request_exit(int code) {
  code_ = code;
  if (source_) return;
  // To the user the application is gone at once; the pages stay alive for the grace period.
  for (const WindowConfig& config : kWindowTable) {
    if (WebWindow* window = shell_.window(config.label)) window->hide();
  }
  // Lower than the idle that delivers command replies, so the reply goes out first.
  source_ = g_timeout_add_full(
      G_PRIORITY_LOW, kExitGraceMs,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<ShellExit*>(data);
        self->source_ = 0;
        self->shell_.quit(self->code_);
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

}  // namespace velmora::gtk
