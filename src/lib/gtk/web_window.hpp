#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "app/window_table.hpp"
#include "shell/shell_platform.hpp"

namespace velmora::gtk {

// One toplevel window holding one web view, created from a row of the window table.
// The window lives as long as the process: closing only hides it.
class WebWindow : public ShellWindow {
 public:
  WebWindow(const WindowConfig& config, WebKitWebView* view);
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const override { return label_; }
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }

  void show_and_focus();
  void hide();
  bool visible() const;

  void set_size(LogicalSize size) override;
  void set_min_size(std::optional<LogicalSize> size) override;
  void centre() override;
  bool start_dragging() override;

 private:
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);

  std::string label_;
  bool resizable_;
  GtkWidget* window_;
  WebKitWebView* view_;
  struct Press {
    guint button;
    gint x_root;
    gint y_root;
    guint32 time;
  };
  std::optional<Press> last_press_;
  // A size asked for that the window has not taken yet: centring right after a resize must use
  // it, since the window reports its old size until the window manager answers.
  std::optional<LogicalSize> pending_size_;
};

}  // namespace velmora::gtk
