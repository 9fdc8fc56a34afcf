#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace velmora {

// Ordered, so documents the page stores come back with their members in the page's order.
using Json = nlohmann::ordered_json;

// A command fails with exactly one user-facing text; the page receives it unchanged.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& message) : std::runtime_error(message) {}
};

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

// Exact-name table of the application commands the page may call.
class CommandRegistry {
 public:
  void add(const std::string& name, SyncCommand command);
  void add_async(const std::string& name, AsyncCommand command);
  bool contains(const std::string& name) const;

  // Answers unknown names and malformed arguments with an error reply instead of throwing.
  void dispatch(const std::string& name, const Json& args, ReplyFn reply) const;

 private:
  std::map<std::string, AsyncCommand> commands_;
};

}  // namespace velmora
