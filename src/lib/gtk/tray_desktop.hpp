#pragma once

// The GTK side of the desktop services the tray logic works with: the two windows, the monitors,
// and the end of the process (events go out through the shell itself).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gtk/desktop_shell.hpp"
#include "gtk/web_window.hpp"
#include "tray/tray_platform.hpp"

namespace velmora::gtk {

// One of the shell's windows. GTK 3 works in logical pixels; this converts with the window's
// own scale factor, so the tray logic sees physical pixels only.
class TrayWindow : public WindowHandle {
 public:
  explicit TrayWindow(WebWindow& window) : window_(window) {}

  OpResult show() override;
  OpResult hide() override;
  OpResult unminimize() override;
  OpResult focus() override;
  OpResult set_outer_position(PhysicalPoint position) override;
  std::optional<bool> is_visible() override;
  std::optional<double> scale_factor() override;
  std::optional<PhysicalSize> outer_size() override;

 private:
  WebWindow& window_;
};

class TrayWindows : public WindowDirectory {
 public:
  explicit TrayWindows(DesktopShell& shell) : shell_(shell) {}
  WindowHandle* find_window(std::string_view label) override;

 private:
  DesktopShell& shell_;
  std::map<std::string, std::unique_ptr<TrayWindow>, std::less<>> handles_;
};

// The monitors of the default display, in GDK's order, in physical pixels.
class DisplayMonitors : public MonitorList {
 public:
  std::vector<Monitor> monitors() override;
};

// Hides the windows at once and ends the event loop a moment later, so that the reply of the
// command that asked for it (queued on the same loop) still reaches its page.
class ShellExit : public AppExit {
 public:
  explicit ShellExit(DesktopShell& shell) : shell_(shell) {}
  ~ShellExit() override;
  void request_exit(int code) override;

 private:
  DesktopShell& shell_;
  int code_ = 0;
  unsigned source_ = 0;
};

}  // namespace velmora::gtk
