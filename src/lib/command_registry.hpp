#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

// Ordered, so documents the page stores come back with their members in the page's order.
using Json = nlohmann::ordered_json;

// A command fails with exactly one user-facing text; the page receives it unchanged.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& message) : std::runtime_error(message) {}
};

// The answer to a page message that is not the JSON object its channel expects.
inline constexpr const char* kMalformedMessage = "命令格式无效";

struct CommandReply {
  bool ok = true;
  Json value;         // the result when ok
  std::string error;  // the message when not ok

  static CommandReply success(Json value) { return {true, std::move(value), {}}; }
  static CommandReply failure(std::string message) { return {false, nullptr, std::move(message)}; }
};

using ReplyFn = std::function<void(CommandReply)>;
// Runs on the event-loop thread; throws CommandError to fail.
using SyncCommand = std::function<Json(const Json& args)>;
// Must call reply exactly once, on any thread; the registry's owner marshals it back.
using AsyncCommand = std::function<void(const Json& args, ReplyFn reply)>;

// Takes a whole sync document in `input.data`. A page's document arrives as the page's own JSON
// text, not built (a 30 MB document costs far more to build than to pass on), with null in its
// place in args; nullopt when the member is missing. The command checks the text itself.
using DocumentCommand =
    std::function<Json(const Json& args, std::optional<std::string_view> document)>;

// Exact-name table of the application commands the page may call.
class CommandRegistry {
 public:
  void add(const std::string& name, SyncCommand command);
  void add_async(const std::string& name, AsyncCommand command);
  void add_document(const std::string& name, DocumentCommand command);
  bool contains(const std::string& name) const;

  // Answers unknown names and malformed arguments with an error reply instead of throwing.
  void dispatch(const std::string& name, const Json& args, ReplyFn reply) const;
  // The same for a page's message text {"cmd": name, "args": {...}}.
  void dispatch_message(std::string_view message, ReplyFn reply) const;

 private:
  // Turns what a command throws into its failure reply.
  static void run_guarded(const std::function<void()>& call, const ReplyFn& reply);

  std::map<std::string, AsyncCommand> commands_;
  std::map<std::string, DocumentCommand, std::less<>> documents_;
};

}  // namespace velmora
