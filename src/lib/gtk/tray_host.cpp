#include "gtk/tray_host.hpp"

#include <glib.h>

#include "gtk/tray_backend.hpp"
#include "tray/tray_commands.hpp"

namespace velmora::gtk {

TrayHost::TrayHost(DesktopShell& shell, CommandRegistry& commands)
    : shell_(shell),
      windows_(shell),
      exit_(shell),
      controller_(TrayPlatform{windows_, monitors_, shell, exit_,
                               [] { return std::int64_t{g_get_real_time() / 1000}; }}) {
  // Putting the icon on the tray costs the first screen a few hundred milliseconds when done
  // before it; nothing needs the icon that early.
  controller_.expect_tray_icon();
  shell_.after_first_paint([this] {
    icon_ = create_tray_icon(TrayEvents{
        [this](const LogicalRect& icon) { controller_.toggle_tray_panel(icon); },
        [this](std::string_view item) { controller_.activate_menu_item(item); },
    });
    controller_.set_tray_icon(icon_.get());
  });
  shell_.set_panel_focus_lost_handler([this] { controller_.on_panel_focus_lost(); });
  register_tray_commands(commands, controller_);
}

TrayHost::~TrayHost() { shell_.set_panel_focus_lost_handler(nullptr); }

}  // namespace velmora::gtk
