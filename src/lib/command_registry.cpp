/*
 * Keeps the page-callable commands by exact name and turns every call into exactly one
 * CommandReply. Sync commands are wrapped as async ones. Document commands also sit in a second
 * map, so dispatch_message can cut the large input.data member out of the raw text and parse only
 * the rest. Anything thrown while running a command becomes a failure reply through run_guarded.
 */
#include "command_registry.hpp"

#include "json/json_text.hpp"

namespace velmora {

void CommandRegistry::add(const std::string& name, SyncCommand command) {
  // Re-adding a name replaces the earlier command; the wrapper replies once with the returned
  // value.
  commands_[name] = [command = std::move(command)](const Json& args, ReplyFn reply) {
    reply(CommandReply::success(command(args)));
  };
}

void CommandRegistry::add_async(const std::string& name, AsyncCommand command) {
  commands_[name] = std::move(command);
}

void CommandRegistry::add_document(const std::string& name, DocumentCommand command) {
  // Stored in both maps: documents_ serves raw message text, commands_ serves callers that pass
  // built Json.
  documents_[name] = command;
  // Called with built arguments (tests, the host's own callers): the document goes back to text.
  add(name, [command = std::move(command)](const Json& args) {
    Json rest = args;
    std::optional<std::string> document;
    // For example, {"input":{"data":{"a":1}}} yields the document text {"a":1}, and the command
    // sees args {"input":{"data":null}}.
    if (auto input = rest.find("input"); input != rest.end() && input->is_object()) {
      if (auto data = input->find("data"); data != input->end()) {
        document = data->dump();
        *data = nullptr;
      }
    }
    return command(rest, document ? std::optional<std::string_view>(*document) : std::nullopt);
  });
}

bool CommandRegistry::contains(const std::string& name) const { return commands_.contains(name); }

// Only these three exception types become replies; any other exception propagates to the caller.
void CommandRegistry::run_guarded(const std::function<void()>& call, const ReplyFn& reply) {
  try {
    call();
  } catch (const CommandError& error) {
    reply(CommandReply::failure(error.what()));
  } catch (const Json::exception& error) {
    reply(CommandReply::failure(std::string("命令参数无效: ") + error.what()));
  } catch (const JsonTextError& error) {
    reply(CommandReply::failure(std::string("命令参数无效: ") + error.what()));
  }
}

void CommandRegistry::dispatch(const std::string& name, const Json& args, ReplyFn reply) const {
  auto found = commands_.find(name);
  if (found == commands_.end()) {
    reply(CommandReply::failure("未知命令: " + name));
    return;
  }
  run_guarded([&] { found->second(args, reply); }, reply);
}

void CommandRegistry::dispatch_message(std::string_view message, ReplyFn reply) const {
  std::string name;
  std::optional<JsonSpan> document;
  try {
    std::optional<JsonSpan> cmd = find_path(message, {"cmd"});
    // Only "cmd" is located and parsed here, so the name is known before the full message is
    // parsed.
    Json cmd_value = cmd ? Json::parse(cmd->in(message)) : Json();
    if (!cmd_value.is_string()) {
      reply(CommandReply::failure(kMalformedMessage));
      return;
    }
    name = cmd_value.get<std::string>();
    // The document is looked up only for document commands; it stays nullopt when input.data is
    // absent.
    if (documents_.contains(name)) document = find_path(message, {"args", "input", "data"});
  } catch (const JsonTextError&) {
    reply(CommandReply::failure(kMalformedMessage));
    return;
  } catch (const Json::exception&) {
    reply(CommandReply::failure(kMalformedMessage));
    return;
  }

  // Everything but the document is small: it is built as usual, with null in the document's place.
  std::string rest;
  if (document) {
    // Splice example: a 100-byte message with the document at 30..90 gives the first 30 bytes,
    // then "null", then the last 10 bytes, 44 bytes in all. The +4 reserves room for "null".
    rest.reserve(message.size() - (document->end - document->begin) + 4);
    rest.append(message.substr(0, document->begin)).append("null").append(message.substr(document->end));
  }
  // Parsing without exceptions returns a discarded value on bad text, and that fails the is_object
  // check.
  Json parsed = Json::parse(document ? std::string_view(rest) : message, nullptr, false);
  if (!parsed.is_object()) {
    reply(CommandReply::failure(kMalformedMessage));
    return;
  }
  static const Json kNoArguments = Json::object();
  auto args = parsed.find("args");
  // Missing or non-object args are treated as an empty object.
  const Json& arguments = args != parsed.end() && args->is_object() ? *args : kNoArguments;
  if (!document) {
    dispatch(name, arguments, std::move(reply));
    return;
  }
  const DocumentCommand& command = documents_.find(name)->second;
  // The document is a view into message, which is valid here because the command runs before this
  // function returns.
  run_guarded([&] { reply(CommandReply::success(command(arguments, document->in(message)))); }, reply);
}

}  // namespace velmora
