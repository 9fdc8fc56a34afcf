/*
 * Binds the tray page's commands to TrayController. Each handler reads its optional string
 * argument, calls the controller and turns a failed OpResult into a CommandError carrying that
 * text. Success answers JSON null.
 */
#include "tray/tray_commands.hpp"

#include <optional>
#include <string>

namespace velmora {

namespace {

// A named argument that may be a string, null or left out.
std::optional<std::string> optional_text(const Json& args, const char* name) {
  // Arguments that are not an object, such as null or an array, count as every argument left out
  // rather than as an error.
  if (!args.is_object()) return std::nullopt;
  auto found = args.find(name);
  if (found == args.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    throw CommandError(std::string("命令参数无效: ") + name + " 必须是字符串或 null");
  }
  return found->get<std::string>();
}

Json answer(const OpResult& result) {
  if (!result.ok()) throw CommandError(result.error());
  // Reached only on success.
  return nullptr;
}

}  // namespace

void register_tray_commands(CommandRegistry& registry, TrayController& tray) {
  // The lambdas capture the controller by reference, so it must stay alive as long as the registry
  // can call them.
  registry.add("tray_quit", [&tray](const Json&) -> Json {
    tray.tray_quit();
    return nullptr;
  });
  registry.add("tray_open_main", [&tray](const Json& args) {
    return answer(tray.tray_open_main(optional_text(args, "page")));
  });
  registry.add("tray_hide_panel", [&tray](const Json&) { return answer(tray.tray_hide_panel()); });
  registry.add("tray_set_title", [&tray](const Json& args) {
    return answer(tray.tray_set_title(optional_text(args, "title")));
  });
}

}  // namespace velmora
