#pragma once

// The messages between the pages and the host, the same on every platform.
//
// Pages reach the host on two channels, each message a JSON text answered with JSON or an error
// text: the command channel carries the application commands ({cmd, args}), the shell channel
// the shell's own operations ({op, ...}). The host reaches the pages by running a script that
// calls the dispatcher the UI runtime installs (window.__velmoraHost.dispatch).

#include <optional>
#include <string>
#include <string_view>

#include "command_registry.hpp"

namespace velmora {

// The answer to a page from outside our own origin.
inline constexpr const char* kUntrustedPageError = "拒绝访问: 页面来源不受信任";

enum class PageChannel { command, shell };

struct PageMessage {
  PageChannel channel;
  std::string_view page_url;      // the address of the page that sent it
  std::string_view window_label;  // the window that page is in
  // The message text; empty when the page sent something other than a string.
  std::optional<std::string_view> text;
};

// Answers `message` through `reply`, once: a page from elsewhere is refused, a message that is
// not a string is malformed, and the rest goes to `commands` or `shell_operations` by channel.
void dispatch_page_message(const PageMessage& message, const CommandRegistry& commands,
                           const CommandRegistry& shell_operations, ReplyFn reply);

struct ShellCall {
  std::string op;
  Json args;  // the message's other members, and "window": the calling window's label
};

// Reads a shell channel message {"op": name, ...}; empty when it is not a JSON object with a
// string "op".
std::optional<ShellCall> parse_shell_message(std::string_view text, std::string_view window_label);

// The script that delivers `event` with `payload` to the page's listeners.
std::string event_script(std::string_view event, const Json& payload);

}  // namespace velmora
