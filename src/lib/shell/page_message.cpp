#include "shell/page_message.hpp"

#include "shell/page_policy.hpp"

namespace velmora {

void dispatch_page_message(const PageMessage& message, const CommandRegistry& commands,
                           const CommandRegistry& shell_operations, ReplyFn reply) {
  // Only our own pages may use the host; a page from anywhere else gets nothing.
  if (!is_own_page(message.page_url)) {
    reply(CommandReply::failure(kUntrustedPageError));
    return;
  }
  if (!message.text) {
    reply(CommandReply::failure(kMalformedMessage));
    return;
  }
  if (message.channel == PageChannel::command) {
    // A snapshot's document passes through as text: only the small rest of the message is built.
    commands.dispatch_message(*message.text, std::move(reply));
    return;
  }
  std::optional<ShellCall> call = parse_shell_message(*message.text, message.window_label);
  if (!call) {
    reply(CommandReply::failure(kMalformedMessage));
    return;
  }
  shell_operations.dispatch(call->op, call->args, std::move(reply));
}

std::optional<ShellCall> parse_shell_message(std::string_view text, std::string_view window_label) {
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  auto op = message.find("op");
  if (op == message.end() || !op->is_string()) return std::nullopt;
  std::string name = op->get<std::string>();
  message.erase("op");
  message["window"] = window_label;
  return ShellCall{std::move(name), std::move(message)};
}

std::string event_script(std::string_view event, const Json& payload) {
  Json message = Json::object();
  message["event"] = event;
  message["payload"] = payload;
  return "window.__velmoraHost&&window.__velmoraHost.dispatch(" +
         message.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
}

}  // namespace velmora
