#pragma once

#include "command_registry.hpp"
#include "shell/shell_platform.hpp"

namespace velmora {

// The desktop services the built-in shell operations work with. All references must outlive the
// registry the operations are added to.
struct ShellPlatform {
  ShellWindowDirectory& windows;
  EventEmitter& events;
  ExternalBrowser& browser;
};

// Adds the built-in shell operations to `operations`. Each takes the calling window's label as
// args["window"] (see parse_shell_message) and answers null unless said otherwise:
// - emit {event, payload?}: delivers the event to every window; fails with the emitter's text;
// - window_label: answers the label;
// - window_set_size {width, height}: the tray panel keeps its fixed width;
// - window_set_min_size {size: {width, height} | null}: null removes the minimum;
// - window_center;
// - window_start_dragging: answers whether a move began;
// - open_external {url}: http, https and mailto links only.
void register_shell_operations(CommandRegistry& operations, ShellPlatform platform);

}  // namespace velmora
