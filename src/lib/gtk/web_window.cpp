/*
 * Builds one toplevel GTK window around one WebKit view from a WindowConfig, then keeps two pieces
 * of state fed by signal handlers. Each button press on the view is recorded so that
 * start_dragging can later hand that button, point and timestamp to a window move. set_size
 * records a size as pending, and on_configure clears it once the window reports exactly that size;
 * until then centre uses the pending size in place of the size the window still reports.
 */
#include "gtk/web_window.hpp"

#include <cmath>

namespace velmora::gtk {

WebWindow::WebWindow(const WindowConfig& config, WebKitWebView* view)
    : label_(config.label), resizable_(config.resizable), window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), view_(view) {
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, std::string(config.title).c_str());
  gtk_window_set_default_size(window, config.size.width, config.size.height);
  gtk_window_set_resizable(window, config.resizable);
  // A fixed-size window gets a size request on the view as well as a default size, holding the
  // content at the configured size; set_size keeps both in step.
  if (!config.resizable) gtk_widget_set_size_request(GTK_WIDGET(view_), config.size.width, config.size.height);
  set_min_size(config.min_size);
  gtk_window_set_decorated(window, config.decorated);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, !config.in_taskbar);
  gtk_window_set_skip_pager_hint(window, !config.in_taskbar);
  gtk_window_set_focus_on_map(window, config.focused_at_start);
  gtk_window_set_icon_name(window, "velmora-desk");
  // Windows kept out of the taskbar are also hinted as utility windows.
  if (!config.in_taskbar) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  if (config.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);

  // Transparency needs an RGBA visual, which is set only when the screen offers one, app-paintable
  // drawing so GTK paints no background of its own, and a fully clear web view background.
  if (config.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // The handler only records the press and returns FALSE, so the view still receives the click.
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  gtk_widget_show(GTK_WIDGET(view_));
  // A hidden window still has to exist for real: the tray page runs in it before first showing.
  gtk_widget_realize(window_);
  if (config.visible_at_start) show_and_focus();
}

gboolean WebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  // Root coordinates are rounded to the nearest pixel, e.g. x_root 120.6 gives 121.
  static_cast<WebWindow*>(self)->last_press_ =
      Press{event->button, static_cast<gint>(std::lround(event->x_root)),
            static_cast<gint>(std::lround(event->y_root)), event->time};
  return FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto& pending = static_cast<WebWindow*>(self)->pending_size_;
  // Cleared only on an exact match: a configure event with any other size, such as one the window
  // manager adjusted, leaves the pending size in place.
  if (pending && pending->width == event->width && pending->height == event->height) pending.reset();
  return FALSE;
}

void WebWindow::show_and_focus() {
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void WebWindow::hide() { gtk_widget_hide(window_); }

bool WebWindow::visible() const { return gtk_widget_get_visible(window_); }

void WebWindow::set_size(LogicalSize size) {
  if (!resizable_) gtk_widget_set_size_request(GTK_WIDGET(view_), size.width, size.height);
  gtk_window_resize(GTK_WINDOW(window_), size.width, size.height);
  // Held until on_configure sees the window report this size.
  pending_size_ = size;
}

void WebWindow::set_min_size(std::optional<LogicalSize> size) {
  // When size is nullopt the hint mask is empty, so none of these zeroed fields is applied as a
  // minimum.
  GdkGeometry hints{};
  if (size) {
    hints.min_width = size->width;
    hints.min_height = size->height;
  }
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints,
                                size ? GDK_HINT_MIN_SIZE : static_cast<GdkWindowHints>(0));
}

void WebWindow::centre() {
  GdkDisplay* display = gtk_widget_get_display(window_);
  // Uses the window's own monitor once it has a GdkWindow, otherwise the primary monitor, then
  // monitor 0; with none at all the window is not moved.
  GdkMonitor* monitor = gtk_widget_get_window(window_)
                            ? gdk_display_get_monitor_at_window(display, gtk_widget_get_window(window_))
                            : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  // Example: a work area at x 0, width 1920, and a pending width of 800 place the window at x
  // (1920 - 800) / 2 = 560.
  if (pending_size_) {
    width = pending_size_->width;
    height = pending_size_->height;
  }
  gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

bool WebWindow::start_dragging() {
  // Returns false until the view has seen a press; otherwise replays the most recent one.
  if (!last_press_) return false;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(last_press_->button), last_press_->x_root,
                             last_press_->y_root, last_press_->time);
  return true;
}

}  // namespace velmora::gtk
