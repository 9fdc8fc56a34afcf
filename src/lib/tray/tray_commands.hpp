#pragma once

#include "command_registry.hpp"
#include "tray/tray_controller.hpp"

namespace velmora {

// Adds `tray_quit`, `tray_open_main`, `tray_hide_panel` and `tray_set_title`. Each answers null
// or fails with its operation's text. The controller must outlive the registry.
void register_tray_commands(CommandRegistry& registry, TrayController& tray);

}  // namespace velmora
