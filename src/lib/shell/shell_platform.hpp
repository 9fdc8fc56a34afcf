#pragma once

// What the shell's platform-free rules need from the desktop: the web windows, events to every
// page, the system browser and the event loop. Each backend (WebKitGTK today) implements these
// over its own windows and web views; tests fake them. Sizes are logical pixels.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/window_table.hpp"
#include "command_registry.hpp"

namespace velmora {

// The outcome of an operation that can fail, with the platform's own failure text.
class [[nodiscard]] OpResult {
 public:
  static OpResult success() { return OpResult{}; }
  static OpResult failure(std::string message) { return OpResult{std::move(message)}; }

  bool ok() const { return !error_; }
  // Only meaningful when !ok().
  const std::string& error() const { return *error_; }

 private:
  OpResult() = default;
  explicit OpResult(std::string message) : error_(std::move(message)) {}
  std::optional<std::string> error_;
};

// One of the application's web windows, as the page's window operations see it. Called on the
// event-loop thread.
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;

  // The window's label, one of the window table's.
  virtual const std::string& label() const = 0;
  virtual void set_size(LogicalSize size) = 0;
  // Empty optional: no minimum size.
  virtual void set_min_size(std::optional<LogicalSize> size) = 0;
  // Centres the window on the work area of its monitor.
  virtual void centre() = 0;
  // Starts a native move with the mouse button that was pressed last inside the page; false
  // when no press is known.
  virtual bool start_dragging() = 0;
};

// Looks windows up by label (`kMainWindowLabel`, `kTrayPanelLabel`), each port with its own view
// of a window. The pointer is not owned and stays valid for the life of the backend; null when
// no window has that label.
template <typename Window>
class WindowLookup {
 public:
  virtual ~WindowLookup() = default;
  virtual Window* find_window(std::string_view label) = 0;
};

using ShellWindowDirectory = WindowLookup<ShellWindow>;

class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  // Deliver `event` with `payload` (null for none) to the listeners of every window. Called on
  // the event-loop thread.
  virtual OpResult emit(std::string_view event, const Json& payload) = 0;
};

class ExternalBrowser {
 public:
  virtual ~ExternalBrowser() = default;
  // Opens `url` in the user's default browser or mail program; a failure is only logged.
  virtual void open(const std::string& url) = 0;
};

// The shell as services added to it after start see it (see app/host_services.hpp).
class ShellHost : public EventEmitter {
 public:
  // The shell operations the pages call; each receives the calling window's label as
  // args["window"].
  virtual CommandRegistry& shell_operations() = 0;
  // Runs `task` on the event-loop thread; callable from any thread.
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace velmora
