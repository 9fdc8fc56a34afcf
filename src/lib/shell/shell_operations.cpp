/*
 * Registers the operations a page can call on the shell, each as a lambda over the platform's
 * window directory, event emitter and browser. Two helper lambdas turn the arguments into a live
 * window and a checked size, and throw CommandError when they cannot. The init-captures bind to
 * the services themselves, not to the by-value `platform`, so the lambdas stay usable after this
 * function returns. The window operations copy these helpers with `[=]`.
 */
#include "shell/shell_operations.hpp"

#include <optional>
#include <string>

#include "shell/page_policy.hpp"

namespace velmora {

void register_shell_operations(CommandRegistry& operations, ShellPlatform platform) {
  // Resolves args["window"] to a window through the directory; an unknown label throws instead of
  // yielding a dangling reference.
  auto window_of = [&windows = platform.windows](const Json& args) -> ShellWindow& {
    ShellWindow* found = windows.find_window(args.at("window").get<std::string>());
    if (!found) throw CommandError("窗口不存在");
    return *found;
  };
  // Checks a {width, height} object; for example {width: 0, height: 300} throws, and a missing
  // member throws from at().
  auto size_of = [](const Json& value) {
    LogicalSize size{value.at("width").get<int>(), value.at("height").get<int>()};
    if (size.width <= 0 || size.height <= 0) throw CommandError("窗口尺寸无效");
    return size;
  };
  operations.add("emit", [&events = platform.events](const Json& args) {
    OpResult sent =
        events.emit(args.at("event").get<std::string>(), args.value("payload", Json(nullptr)));
    // The emitter's own failure text becomes the command's error.
    if (!sent.ok()) throw CommandError(sent.error());
    return Json(nullptr);
  });
  // Echoes args["window"] unchanged, so the page learns its own label.
  operations.add("window_label", [](const Json& args) { return args.at("window"); });
  operations.add("window_set_size", [=](const Json& args) {
    ShellWindow& target = window_of(args);
    LogicalSize size = size_of(args);
    // The tray panel chooses its height; its width is fixed.
    if (target.label() == kTrayPanelLabel) size.width = kTrayPanelLogicalWidth;
    target.set_size(size);
    return Json(nullptr);
  });
  operations.add("window_set_min_size", [=](const Json& args) {
    const Json& size = args.value("size", Json(nullptr));
    // A null or absent "size" clears the minimum; otherwise it is checked like a full size.
    window_of(args).set_min_size(size.is_null() ? std::nullopt
                                                : std::optional<LogicalSize>(size_of(size)));
    return Json(nullptr);
  });
  operations.add("window_center", [=](const Json& args) {
    window_of(args).centre();
    return Json(nullptr);
  });
  operations.add("window_start_dragging",
                 [=](const Json& args) { return Json(window_of(args).start_dragging()); });
  operations.add("open_external", [&browser = platform.browser](const Json& args) {
    std::string url = args.at("url").get<std::string>();
    // The scheme is checked before the browser is called, so any other link throws and nothing is
    // opened.
    if (!is_external_link(url)) throw CommandError("只能打开 http、https 或邮件链接");
    browser.open(url);
    return Json(nullptr);
  });
}

}  // namespace velmora
