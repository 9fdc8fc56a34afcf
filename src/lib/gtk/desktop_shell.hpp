#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_bundle.hpp"
#include "command_registry.hpp"
#include "gtk/gobject_ptr.hpp"
#include "gtk/web_window.hpp"
#include "shell/shell_platform.hpp"

namespace velmora::gtk {

struct ShellOptions {
  bool automation = false;  // let WebKitWebDriver drive the windows
  bool developer_tools = false;
  std::string data_dir;   // the web views' storage lives under it
  std::string cache_dir;
};

// Opens links with the desktop's default handler (g_app_info_launch_default_for_uri).
class SystemBrowser : public ExternalBrowser {
 public:
  void open(const std::string& url) override;
};

// The two windows, their shared web context and the page <-> host channels.
//
// Pages reach the host through two script message handlers with replies: "velmoraCommand" for
// the command channel, "velmoraShell" for the shell channel (see shell/page_message.hpp); both
// answer with JSON text or reject with the error text. The rules live in the core: this class
// turns WebKit's signals into calls of it and lends it the windows.
class DesktopShell : public ShellHost, public ShellWindowDirectory {
 public:
  DesktopShell(ShellOptions options, const CommandRegistry& commands, const AssetBundle& assets);
  DesktopShell(const DesktopShell&) = delete;
  DesktopShell& operator=(const DesktopShell&) = delete;
  ~DesktopShell() override;

  CommandRegistry& shell_operations() override { return shell_operations_; }
  // Runs the event script in every window; never fails.
  OpResult emit(std::string_view event, const Json& payload) override;
  void post(std::function<void()> task) override;

  WebWindow* window(std::string_view label) const;
  ShellWindow* find_window(std::string_view label) override { return window(label); }
  WebWindow& main_window() const { return *windows_.front(); }
  WebWindow& tray_panel() const { return *windows_.back(); }

  // Called when the panel loses focus; by default it only hides the panel.
  void set_panel_focus_lost_handler(std::function<void()> handler) { panel_focus_lost_ = std::move(handler); }

  // Runs `task` once, shortly after the main window's page has loaded (so after its first
  // paint), or after a few seconds at the latest: for start-up work the first screen should
  // not wait for.
  void after_first_paint(std::function<void()> task);

  // Ends the event loop; run() then returns this code.
  void quit(int exit_code);
  int run();

 private:
  struct Channel;
  void create_windows();
  WebKitWebView* create_view(const WindowConfig& config, WebKitWebView* related);
  void handle_message(Channel& channel, JSCValue* value, WebKitScriptMessageReply* reply);

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static gboolean on_main_delete(GtkWidget*, GdkEvent*, gpointer);
  static void on_main_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  void run_after_first_paint();
  static gboolean on_panel_focus_out(GtkWidget*, GdkEvent*, gpointer);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer);

  ShellOptions options_;
  const CommandRegistry& commands_;
  CommandRegistry shell_operations_;
  SystemBrowser browser_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitSettings> settings_;
  std::vector<std::unique_ptr<WebWindow>> windows_;
  std::vector<std::unique_ptr<Channel>> channels_;
  std::function<void()> panel_focus_lost_;
  std::vector<std::function<void()>> after_first_paint_;
  bool first_paint_done_ = false;
  guint first_paint_timer_ = 0;
  GMainLoop* loop_ = nullptr;
  int exit_code_ = 0;
};

}  // namespace velmora::gtk
