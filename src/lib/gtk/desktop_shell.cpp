/*
 * Runs the app's two windows on GTK and WebKitGTK. The constructor builds one web context with its
 * own data directories and the velmora asset scheme, plus shared settings with hidden-page timer
 * throttling off. It then creates the windows from kWindowTable. The first view loads at once; the
 * others share its web process and load only after first paint, which is the main page finishing
 * plus 200 ms, or a 3 s fallback. Each page message arrives on one of two script handlers, is
 * wrapped in a PendingReply and handed to dispatch_page_message. Replies always come back through
 * the main loop, and closing a window only hides it.
 */
#include "gtk/desktop_shell.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/app_identity.hpp"
#include "gtk/asset_scheme.hpp"
#include "gtk/main_loop.hpp"
#include "shell/page_message.hpp"
#include "shell/page_policy.hpp"
#include "shell/shell_operations.hpp"

namespace velmora::gtk {
namespace {

struct ChannelName {
  const char* handler;  // the script message handler's name
  PageChannel channel;
};
// Each view gets both handlers, and the handler name the page posts to selects the channel.
constexpr ChannelName kChannels[] = {{"velmoraCommand", PageChannel::command}, {"velmoraShell", PageChannel::shell}};
constexpr guint kAfterLoadMs = 200;
constexpr guint kFirstPaintFallbackMs = 3000;

// WebKit answers null for "no address".
std::string_view uri_text(const char* uri) { return uri ? uri : ""; }

// A reply that can be completed from any thread; it is delivered on the main loop, once.
class PendingReply {
 public:
  // Takes its own references on the reply and the JS context, so both stay alive while an async
  // command finishes elsewhere.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(GObjectPtr<JSCContext>::retain(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply_); }

  // pending is shared so any thread may call this; the reply itself is sent later on the main
  // loop.
  static void deliver_later(std::shared_ptr<PendingReply> pending, CommandReply result) {
    run_on_main_loop([pending = std::move(pending), result = std::move(result)] { pending->deliver(result); });
  }

 private:
  void deliver(const CommandReply& result) {
    // A second reply to the same message is dropped.
    if (delivered_) return;
    delivered_ = true;
    if (!result.ok) {
      webkit_script_message_reply_return_error_message(reply_, result.error.c_str());
      return;
    }
    // The value reaches the page as JSON text in a string. Invalid UTF-8 is replaced instead of
    // throwing during dump.
    std::string text = result.value.dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_string(context_.get(), text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
  bool delivered_ = false;
};

}  // namespace

void SystemBrowser::open(const std::string& url) {
  GError* error = nullptr;
  // A failure to launch is only logged; the caller learns nothing.
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    g_warning("cannot open %s: %s", url.c_str(), error ? error->message : "unknown error");
    g_clear_error(&error);
  }
}

// One per handler per view. It tells the message callback which shell, channel, view and window
// label a message came from. It is owned by channels_ because the signal keeps only a raw pointer.
struct DesktopShell::Channel {
  DesktopShell* shell;
  PageChannel channel;
  WebKitWebView* view;
  std::string label;
};

DesktopShell::DesktopShell(ShellOptions options, const CommandRegistry& commands, const AssetBundle& assets)
    : options_(std::move(options)), commands_(commands) {
  // Page data lives under data_dir/webview and the cache under cache_dir.
  auto* data_manager = webkit_website_data_manager_new("base-data-directory", (options_.data_dir + "/webview").c_str(),
                                                       "base-cache-directory", options_.cache_dir.c_str(), nullptr);
  context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data_manager));
  g_object_unref(data_manager);
  register_asset_scheme(context_.get(), assets);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  settings_ = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings_.get(), options_.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings_.get(), FALSE);
  // The hidden tray panel runs the focus timer; WebKit would otherwise slow its timers down.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  // Only the feature whose identifier matches exactly is turned off; the rest keep WebKit's
  // defaults.
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0) {
      webkit_settings_set_feature_enabled(settings_.get(), feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);

  // Operations are registered before any window exists. This shell acts as both platform handles,
  // alongside browser_.
  register_shell_operations(shell_operations_, ShellPlatform{*this, *this, browser_});
  create_windows();
}

DesktopShell::~DesktopShell() {
  if (first_paint_timer_) g_source_remove(first_paint_timer_);
  if (loop_) g_main_loop_unref(loop_);
}

WebKitWebView* DesktopShell::create_view(const WindowConfig& config, WebKitWebView* related) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const ChannelName& name : kChannels) {
    // view is still null here; it is filled in below once the web view exists.
    auto channel = std::make_unique<Channel>(Channel{this, name.channel, nullptr, std::string(config.label)});
    webkit_user_content_manager_register_script_message_handler_with_reply(content, name.handler, nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + name.handler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), channel.get());
    channels_.push_back(std::move(channel));
  }
  // Sharing one web process between the views saves memory; it needs the related view.
  GObject* view = related
                      // A related view takes its automation flag from the view it is related to.
                      ? static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                                           settings_.get(), "user-content-manager", content, nullptr))
                      : static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                                           "settings", settings_.get(), "user-content-manager", content,
                                                           "is-controlled-by-automation", options_.automation, nullptr));
  g_object_unref(content);
  auto* web_view = WEBKIT_WEB_VIEW(view);
  // Only the channels just added still have a null view. Earlier views' channels were already set,
  // so this binds only the new ones.
  for (auto& channel : channels_) {
    if (!channel->view) channel->view = web_view;
  }
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  if (options_.automation) {
    // Under automation, a page closing its view ends the main loop with code 0.
    g_signal_connect_swapped(web_view, "close", G_CALLBACK(+[](DesktopShell* shell) { shell->quit(0); }), this);
  }
  return web_view;
}

void DesktopShell::create_windows() {
  WebKitWebView* main_view = nullptr;
  for (const WindowConfig& config : kWindowTable) {
    // The first pass has no main view yet, so it builds an unrelated view on the context. Every
    // later window is related to that first view.
    WebKitWebView* view = create_view(config, main_view);
    windows_.push_back(std::make_unique<WebWindow>(config, view));
    if (!main_view) {
      main_view = view;
      webkit_web_view_load_uri(view, own_page_url(config.page).c_str());
    } else {
      // The views share one web process: a hidden window's page loading at the same time
      // would hold back the first screen the user is waiting for.
      after_first_paint([view, url = own_page_url(config.page)] { webkit_web_view_load_uri(view, url.c_str()); });
    }
  }
  g_signal_connect(main_window().view(), "load-changed", G_CALLBACK(on_main_load_changed), this);
  // Should the page never finish loading, deferred start-up work still runs.
  first_paint_timer_ = g_timeout_add(kFirstPaintFallbackMs, +[](gpointer data) {
    auto* shell = static_cast<DesktopShell*>(data);
    shell->first_paint_timer_ = 0;
    shell->run_after_first_paint();
    return G_SOURCE_REMOVE;
  }, this);
  // Both windows use the same hide-on-close handler; it ignores its user data.
  g_signal_connect(main_window().window(), "delete-event", G_CALLBACK(on_main_delete), this);
  g_signal_connect(tray_panel().window(), "delete-event", G_CALLBACK(on_main_delete), this);
  // Losing focus runs the installed callback if there is one; otherwise the panel hides itself.
  g_signal_connect(tray_panel().window(), "focus-out-event", G_CALLBACK(on_panel_focus_out), this);
}

WebWindow* DesktopShell::window(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->label() == label) return window.get();
  }
  return nullptr;
}

// The same script runs in every window's view without waiting for results, so this always reports
// success.
OpResult DesktopShell::emit(std::string_view event, const Json& payload) {
  std::string script = event_script(event, payload);
  for (const auto& window : windows_) {
    webkit_web_view_evaluate_javascript(window->view(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
  return OpResult::success();
}

void DesktopShell::post(std::function<void()> task) { run_on_main_loop(std::move(task)); }

void DesktopShell::after_first_paint(std::function<void()> task) {
  // After first paint, tasks run at once on the calling thread instead of being queued.
  if (first_paint_done_) {
    task();
    return;
  }
  after_first_paint_.push_back(std::move(task));
}

void DesktopShell::on_main_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* shell = static_cast<DesktopShell*>(data);
  // Only load finishes before first paint count. Two finishes within the 200 ms schedule two
  // timers, and the flag in run_after_first_paint makes the second one do nothing.
  if (event != WEBKIT_LOAD_FINISHED || shell->first_paint_done_) return;
  // The load event comes as the page renders; the frame reaches the screen a moment later.
  g_timeout_add(kAfterLoadMs, +[](gpointer data) {
    static_cast<DesktopShell*>(data)->run_after_first_paint();
    return G_SOURCE_REMOVE;
  }, shell);
}

void DesktopShell::run_after_first_paint() {
  if (first_paint_done_) return;
  first_paint_done_ = true;
  // The id is cleared before removal, so the fallback timer's own callback, which already zeroed
  // it, never removes itself.
  if (first_paint_timer_) g_source_remove(std::exchange(first_paint_timer_, 0));
  // The queue is moved out before running. A task queued during the run sees first_paint_done_ set
  // and runs directly.
  for (auto& task : std::exchange(after_first_paint_, {})) task();
}

void DesktopShell::quit(int exit_code) {
  exit_code_ = exit_code;
  // Called before run, this only records the code, since there is no loop yet to stop.
  if (loop_) g_main_loop_quit(loop_);
}

int DesktopShell::run() {
  loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop_);
  return exit_code_;
}

gboolean DesktopShell::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                         gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  channel->shell->handle_message(*channel, value, reply);
  // Returning TRUE keeps the reply with this handler; the PendingReply answers it later.
  return TRUE;
}

void DesktopShell::handle_message(Channel& channel, JSCValue* value, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  // Each copy of answer shares pending, so an async command holding it keeps the reply alive until
  // it answers.
  ReplyFn answer = [pending](CommandReply result) { PendingReply::deliver_later(pending, std::move(result)); };

  // A non-string message is passed on as nullopt, and dispatch_page_message decides the answer.
  // The text is freed when this function returns.
  GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  // The message's origin is the view's current address, or empty when WebKit has none.
  PageMessage message{channel.channel, uri_text(webkit_web_view_get_uri(channel.view)), channel.label,
                      text ? std::optional<std::string_view>(text.get()) : std::nullopt};
  dispatch_page_message(message, commands_, shell_operations_, std::move(answer));
}

gboolean DesktopShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer data) {
  // Response decisions and other kinds are left to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string_view uri = uri_text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  NavigationKind kind = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ? NavigationKind::navigation
                                                                               : NavigationKind::new_window;
  switch (decide_navigation(uri, kind, webkit_navigation_action_is_user_gesture(action))) {
    case NavigationVerdict::allow:
      webkit_policy_decision_use(decision);
      return TRUE;
    case NavigationVerdict::open_external:
      // The address opens in the system browser, and the view itself ignores the navigation.
      static_cast<DesktopShell*>(data)->browser_.open(std::string(uri));
      break;
    case NavigationVerdict::ignore:
      break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean DesktopShell::on_main_delete(GtkWidget* widget, GdkEvent*, gpointer) {
  gtk_widget_hide(widget);
  return TRUE;  // the window and its page stay alive
}

gboolean DesktopShell::on_panel_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* shell = static_cast<DesktopShell*>(data);
  if (shell->panel_focus_lost_) {
    shell->panel_focus_lost_();
  } else {
    shell->tray_panel().hide();
  }
  // FALSE lets other focus-out handlers still run.
  return FALSE;
}

void DesktopShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProgramName);
  int major = 0, minor = 0, micro = 0;
  // "1.17.0" gives 1, 17 and 0; any part that fails to parse stays 0.
  std::sscanf(build_version().c_str(), "%d.%d.%d", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

WebKitWebView* DesktopShell::on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<DesktopShell*>(data);
  // Automation sessions get the existing main view instead of a new one.
  return shell->main_window().view();
}

}  // namespace velmora::gtk
