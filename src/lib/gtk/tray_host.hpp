#pragma once

#include <memory>

#include "command_registry.hpp"
#include "gtk/desktop_shell.hpp"
#include "gtk/tray_desktop.hpp"
#include "tray/tray_controller.hpp"

namespace velmora::gtk {

// The tray set-up of start-up: the icon with its menu on this desktop's tray, the panel's focus
// loss, and the four tray commands in `commands`. Lives as long as the event loop runs; the
// shell and the registry must outlive it.
class TrayHost {
 public:
  TrayHost(DesktopShell& shell, CommandRegistry& commands);
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;
  ~TrayHost();

 private:
  DesktopShell& shell_;
  TrayWindows windows_;
  DisplayMonitors monitors_;
  ShellExit exit_;
  TrayController controller_;
  std::unique_ptr<TrayIcon> icon_;
};

}  // namespace velmora::gtk
