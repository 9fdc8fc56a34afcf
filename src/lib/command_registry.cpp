#include "command_registry.hpp"

namespace velmora {

void CommandRegistry::add(const std::string& name, SyncCommand command) {
  commands_[name] = [command = std::move(command)](const Json& args, ReplyFn reply) {
    reply(CommandReply::success(command(args)));
  };
}

void CommandRegistry::add_async(const std::string& name, AsyncCommand command) {
  commands_[name] = std::move(command);
}

bool CommandRegistry::contains(const std::string& name) const { return commands_.contains(name); }

void CommandRegistry::dispatch(const std::string& name, const Json& args, ReplyFn reply) const {
  auto found = commands_.find(name);
  if (found == commands_.end()) {
    reply(CommandReply::failure("未知命令: " + name));
    return;
  }
  try {
    found->second(args, reply);
  } catch (const CommandError& error) {
    reply(CommandReply::failure(error.what()));
  } catch (const Json::exception& error) {
    reply(CommandReply::failure(std::string("命令参数无效: ") + error.what()));
  }
}

}  // namespace velmora
