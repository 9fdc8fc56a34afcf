/*
 * Tests how messages posted by pages reach the shell: reading a shell message, checking the page's
 * origin, routing by channel, deciding navigations, running the built-in window, event and link
 * operations, and building the script that delivers events to a page. The fixture registers the
 * real shell operations against itself, since it plays window directory, event emitter and browser
 * at once. Its two recording windows and its own callbacks append to one shared log. Tests then
 * post message text and compare both the reply and that log, so an operation refused before acting
 * leaves the log empty.
 */
#include "shell/shell_operations.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command_registry.hpp"
#include "shell/page_message.hpp"
#include "shell/page_policy.hpp"

namespace velmora {
namespace {

using Log = std::vector<std::string>;

// Renders a size as "WIDTHxHEIGHT", or "none" when absent, so log lines can be compared as plain
// strings.
std::string text_of(std::optional<LogicalSize> size) {
  return size ? std::to_string(size->width) + "x" + std::to_string(size->height) : "none";
}

// A window that records what was done to it in a log shared with the other fakes.
class FakeWindow : public ShellWindow {
 public:
  FakeWindow(std::string label, Log& log) : label_(std::move(label)), log_(log) {}

  const std::string& label() const override { return label_; }
  void set_size(LogicalSize size) override { log_.push_back(label_ + ".size " + text_of(size)); }
  void set_min_size(std::optional<LogicalSize> size) override {
    log_.push_back(label_ + ".min_size " + text_of(size));
  }
  void centre() override { log_.push_back(label_ + ".centre"); }
  // Returns drag_starts so a test can make the platform report that dragging did not begin.
  bool start_dragging() override {
    log_.push_back(label_ + ".drag");
    return drag_starts;
  }

  bool drag_starts = true;

 private:
  std::string label_;
  Log& log_;
};

class ShellFixture : public ::testing::Test,
                     public ShellWindowDirectory,
                     public EventEmitter,
                     public ExternalBrowser {
 protected:
  // The same object is passed three times, once for each platform role. The constructor body runs
  // only after every member, including operations and both windows, is built.
  ShellFixture() { register_shell_operations(operations, ShellPlatform{*this, *this, *this}); }

  // Only the two known labels resolve. Any other label gives nullptr, which the window operations
  // report as a missing window.
  ShellWindow* find_window(std::string_view label) override {
    if (label == kMainWindowLabel) return &main;
    if (label == kTrayPanelLabel) return &panel;
    return nullptr;
  }
  // Logs the event before answering, and fails with emit_failure's text whenever a test has set
  // it.
  OpResult emit(std::string_view event, const Json& payload) override {
    log.push_back("emit " + std::string(event) + " " + payload.dump());
    return emit_failure ? OpResult::failure(*emit_failure) : OpResult::success();
  }
  void open(const std::string& url) override { log.push_back("open " + url); }

  // Sends a shell channel message from `window`'s own page; answers the result or
  // "ERROR:<message>".
  Json post(const std::string& message, std::string_view window = kMainWindowLabel) {
    // Stays "NO REPLY" if the callback never runs, so a lost reply shows up as a wrong answer.
    Json result = "NO REPLY";
    // The page URL is one of our own pages, so the origin check passes and the message reaches the
    // operations registry. The commands registry stays empty because the shell channel does not
    // use it.
    dispatch_page_message(
        PageMessage{PageChannel::shell, "velmora://app/index.html", window, message}, commands,
        operations, [&](CommandReply reply) {
          result = reply.ok ? reply.value : Json("ERROR:" + reply.error);
        });
    return result;
  }

  // Declared before main and panel, so the log both windows record into exists before either of
  // them.
  Log log;
  std::optional<std::string> emit_failure;
  FakeWindow main{std::string(kMainWindowLabel), log};
  FakeWindow panel{std::string(kTrayPanelLabel), log};
  CommandRegistry commands;
  CommandRegistry operations;
};

// The reply expected for any message the dispatcher cannot read, in post's "ERROR:" form.
const std::string kMalformed = std::string("ERROR:") + kMalformedMessage;

// ---- reading a shell message ----

struct ShellMessageCase {
  const char* text;
  std::optional<const char*> op;  // empty: malformed
  const char* args = "";          // the arguments with "window", when not malformed
};

TEST(ShellMessageTest, ReadsTheOperationAndAddsTheCallingWindow) {
  // The arguments are every member except "op", with "window" set to the calling window and
  // overriding any value the page sent. Keys come out sorted in the dump. An empty op string is
  // still accepted. A non-object, a non-string op, a missing op and a trailing comma all count as
  // malformed.
  const ShellMessageCase cases[] = {
      {R"({"op":"window_label"})", "window_label", R"({"window":"tray-panel"})"},
      {R"({"op":"emit","event":"e","payload":{"n":1}})", "emit",
       R"({"event":"e","payload":{"n":1},"window":"tray-panel"})"},
      // A page cannot pose as another window.
      {R"({"window":"main","op":"window_center"})", "window_center", R"({"window":"tray-panel"})"},
      {R"({"op":""})", "", R"({"window":"tray-panel"})"},
      {"", std::nullopt},
      {"{", std::nullopt},
      {"[]", std::nullopt},
      {"5", std::nullopt},
      {R"("op")", std::nullopt},
      {"null", std::nullopt},
      {R"([{"op":"emit"}])", std::nullopt},
      {"{}", std::nullopt},
      {R"({"event":"e"})", std::nullopt},
      {R"({"op":5})", std::nullopt},
      {R"({"op":null})", std::nullopt},
      {R"({"op":["emit"]})", std::nullopt},
      {R"({"op":"emit",})", std::nullopt},
  };
  for (const ShellMessageCase& c : cases) {
    std::optional<ShellCall> call = parse_shell_message(c.text, kTrayPanelLabel);
    // ASSERT stops at the first case whose acceptance differs, so the dereferences below never
    // touch an empty optional.
    ASSERT_EQ(call.has_value(), c.op.has_value()) << c.text;
    if (!call) continue;
    EXPECT_EQ(call->op, *c.op) << c.text;
    EXPECT_EQ(call->args.dump(), c.args) << c.text;
  }
}

struct PageMessageCase {
  PageChannel channel;
  const char* page_url;
  std::optional<const char*> text;  // empty: the page sent something other than a string
  const char* answer;
};

TEST(PageMessageTest, RefusesOtherPagesAndMalformedMessagesThenRoutesByChannel) {
  CommandRegistry commands;
  // The two echo handlers reply differently, so each answer shows which registry handled the
  // message.
  commands.add("echo", [](const Json& args) { return args; });
  CommandRegistry operations;
  operations.add("echo", [](const Json& args) { return Json("shell " + args.dump()); });
  const std::string untrusted = std::string("ERROR:") + kUntrustedPageError;
  const std::string malformed = kMalformed;
  // The command channel reads "cmd" and passes "args" through, and the shell channel reads "op".
  // The window in a shell reply comes from the message's window, not from the "?window=tray" in
  // the URL. An unknown op gets the registry's unknown-command error.
  const PageMessageCase cases[] = {
      {PageChannel::command, "velmora://app/index.html", R"({"cmd":"echo","args":{"a":1}})",
       R"({"a":1})"},
      {PageChannel::shell, "velmora://app/index.html?window=tray", R"({"op":"echo","a":1})",
       R"("shell {\"a\":1,\"window\":\"main\"}")"},
      // Each channel keeps to its own registry.
      {PageChannel::shell, "velmora://app/index.html", R"({"cmd":"echo"})", malformed.c_str()},
      {PageChannel::command, "velmora://app/index.html", R"({"op":"echo"})", malformed.c_str()},
      {PageChannel::command, "velmora://app/index.html", std::nullopt, malformed.c_str()},
      {PageChannel::shell, "velmora://app/index.html", std::nullopt, malformed.c_str()},
      {PageChannel::shell, "velmora://app/index.html", "[]", malformed.c_str()},
      {PageChannel::shell, "velmora://app/index.html", R"({"op":"nothing"})",
       "\"ERROR:未知命令: nothing\""},
      // The page's origin is checked first, whatever it sent.
      {PageChannel::command, "https://example.com/", R"({"cmd":"echo"})", untrusted.c_str()},
      {PageChannel::shell, "https://example.com/", R"({"op":"echo"})", untrusted.c_str()},
      {PageChannel::shell, "", R"({"op":"echo"})", untrusted.c_str()},
      {PageChannel::shell, "velmora://app.evil/", std::nullopt, untrusted.c_str()},
  };
  for (const PageMessageCase& c : cases) {
    Json answer = "NO REPLY";
    int replies = 0;
    std::optional<std::string_view> text =
        c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
    dispatch_page_message(PageMessage{c.channel, c.page_url, kMainWindowLabel, text}, commands,
                          operations, [&](CommandReply reply) {
                            // Counts callbacks, so each message must be answered exactly once,
                            // errors included.
                            ++replies;
                            answer = reply.ok ? reply.value : Json("ERROR:" + reply.error);
                          });
    EXPECT_EQ(replies, 1) << c.page_url << " " << c.text.value_or("(not a string)");
    std::string expected = c.answer;
    // Error answers are JSON strings, so their expected text is dumped with quotes. The
    // unknown-command case is already written in quoted form and does not start with "ERROR:", so
    // it is left as is.
    if (expected.starts_with("ERROR:")) expected = Json(expected).dump();
    EXPECT_EQ(answer.dump(), expected) << c.page_url << " " << c.text.value_or("(not a string)");
  }
}

// ---- the page's origin and where it may go ----

TEST(PagePolicyTest, OnlyPagesUnderOurOwnOriginAreOurs) {
  const std::pair<const char*, bool> cases[] = {
      {"velmora://app/index.html", true},
      {"velmora://app/index.html?window=tray", true},
      {"velmora://app/", true},
      {"velmora://app", false},
      {"velmora://app.evil/index.html", false},
      {"velmora://appx/index.html", false},
      {"velmora://app@evil/index.html", false},
      {"velmora://evil/velmora://app/", false},
      {"VELMORA://app/index.html", false},
      {"velmora:/app/index.html", false},
      {"https://app/index.html", false},
      {"http://velmora/app/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [url, ours] : cases) EXPECT_EQ(is_own_page(url), ours) << url;
  // own_page_url prefixes the page-relative text with our origin and path root, and the first page
  // in the window table must pass is_own_page.
  EXPECT_EQ(own_page_url("index.html?window=tray"), "velmora://app/index.html?window=tray");
  EXPECT_TRUE(is_own_page(own_page_url(kWindowTable[0].page)));
}

TEST(PagePolicyTest, ExternalLinksAreHttpHttpsAndMail) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/", true},
      {"http://example.com/", true},
      {"mailto:someone@example.com", true},
      {"https://", true},
      {"HTTPS://example.com/", false},
      {"ftp://example.com/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,hi", false},
      {"velmora://app/index.html", false},
      {" https://example.com/", false},
      {"httpsx://example.com/", false},
      {"", false},
  };
  for (const auto& [url, external] : cases) EXPECT_EQ(is_external_link(url), external) << url;
}

struct NavigationCase {
  const char* url;
  NavigationKind kind;
  bool user_gesture;
  NavigationVerdict verdict;
};

TEST(PagePolicyTest, OwnPagesNavigateAndOutsideLinksOpenInTheBrowserOnlyOnAGesture) {
  using enum NavigationKind;
  using enum NavigationVerdict;
  // Our pages may navigate with or without a gesture, but a new window for them is ignored.
  // External links open in the browser, for either kind, only on a user gesture. Everything else
  // is ignored.
  const NavigationCase cases[] = {
      {"velmora://app/index.html", navigation, false, allow},
      {"velmora://app/index.html#/settings", navigation, true, allow},
      // Our pages never open a window of their own.
      {"velmora://app/index.html", new_window, true, ignore},
      {"velmora://app.evil/index.html", navigation, true, ignore},
      {"https://example.com/", navigation, true, open_external},
      {"https://example.com/", new_window, true, open_external},
      {"mailto:someone@example.com", navigation, true, open_external},
      {"http://example.com/", new_window, true, open_external},
      {"https://example.com/", navigation, false, ignore},
      {"https://example.com/", new_window, false, ignore},
      {"file:///etc/passwd", navigation, true, ignore},
      {"javascript:alert(1)", new_window, true, ignore},
      {"about:blank", navigation, false, ignore},
      {"", navigation, true, ignore},
  };
  for (const NavigationCase& c : cases) {
    EXPECT_EQ(decide_navigation(c.url, c.kind, c.user_gesture), c.verdict)
        << c.url << " new window " << (c.kind == new_window) << " gesture " << c.user_gesture;
  }
}

// ---- the built-in operations ----

using ShellOperationsTest = ShellFixture;

TEST_F(ShellOperationsTest, WindowLabelAnswersTheCallingWindow) {
  // window_label answers the label the message came from, even for a window that find_window does
  // not know.
  EXPECT_EQ(post(R"({"op":"window_label"})"), "main");
  EXPECT_EQ(post(R"({"op":"window_label"})", kTrayPanelLabel), "tray-panel");
  // Not one of ours: the label is still the one the message came from.
  EXPECT_EQ(post(R"({"op":"window_label"})", "other"), "other");
}

TEST_F(ShellOperationsTest, WindowOperationsFailForAnUnknownWindow) {
  // Every window operation first looks up the calling window. For "other" they all fail before
  // touching anything, which the empty log confirms.
  for (const char* message : {R"({"op":"window_set_size","width":0,"height":0})",
                              R"({"op":"window_set_min_size","size":null})",
                              R"({"op":"window_center"})", R"({"op":"window_start_dragging"})"}) {
    EXPECT_EQ(post(message, "other"), "ERROR:窗口不存在") << message;
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(ShellOperationsTest, SetSizeChecksTheSizeAndKeepsThePanelWidth) {
  // The panel's width is forced to 320 while its height follows the page. The main window takes
  // both values.
  EXPECT_EQ(post(R"({"op":"window_set_size","width":900,"height":600})"), nullptr);
  // The panel's page chooses its height only.
  EXPECT_EQ(post(R"({"op":"window_set_size","width":500,"height":250})", kTrayPanelLabel), nullptr);
  EXPECT_EQ(log, (Log{"main.size 900x600", "tray-panel.size 320x250"}));
  log.clear();
  // Zero and negative values are refused for the panel too, so its width is checked even though it
  // is then replaced. None of these reach a window.
  for (const char* size : {R"("width":0,"height":600)", R"("width":900,"height":0)",
                           R"("width":-1,"height":600)", R"("width":900,"height":-5)"}) {
    std::string message = std::string(R"({"op":"window_set_size",)") + size + "}";
    EXPECT_EQ(post(message), "ERROR:窗口尺寸无效") << message;
    EXPECT_EQ(post(message, kTrayPanelLabel), "ERROR:窗口尺寸无效") << message;
  }
  for (const char* message : {R"({"op":"window_set_size","width":900})",
                              R"({"op":"window_set_size","width":"900","height":600})"}) {
    EXPECT_TRUE(post(message).get<std::string>().starts_with("ERROR:命令参数无效: ")) << message;
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(ShellOperationsTest, SetMinSizeTakesASizeOrNull) {
  // A size object sets the minimum. Both null and a missing "size" clear it, logged as "none".
  EXPECT_EQ(post(R"({"op":"window_set_min_size","size":{"width":800,"height":500}})"), nullptr);
  EXPECT_EQ(post(R"({"op":"window_set_min_size","size":null})"), nullptr);
  EXPECT_EQ(post(R"({"op":"window_set_min_size"})"), nullptr);
  // The panel's width is not forced here.
  EXPECT_EQ(
      post(R"({"op":"window_set_min_size","size":{"width":200,"height":100}})", kTrayPanelLabel),
      nullptr);
  EXPECT_EQ(log, (Log{"main.min_size 800x500", "main.min_size none", "main.min_size none",
                      "tray-panel.min_size 200x100"}));
  log.clear();
  EXPECT_EQ(post(R"({"op":"window_set_min_size","size":{"width":0,"height":500}})"),
            "ERROR:窗口尺寸无效");
  // A size object missing its height is an argument error rather than a size error, and the window
  // is left untouched.
  EXPECT_TRUE(post(R"({"op":"window_set_min_size","size":{"width":800}})")
                  .get<std::string>()
                  .starts_with("ERROR:命令参数无效: "));
  EXPECT_TRUE(log.empty());
}

TEST_F(ShellOperationsTest, CentreAndDraggingActOnTheCallingWindow) {
  EXPECT_EQ(post(R"({"op":"window_center"})", kTrayPanelLabel), nullptr);
  // window_start_dragging answers whatever the window's start_dragging returned, while centring
  // answers null.
  EXPECT_EQ(post(R"({"op":"window_start_dragging"})"), true);
  main.drag_starts = false;
  EXPECT_EQ(post(R"({"op":"window_start_dragging"})"), false);
  EXPECT_EQ(log, (Log{"tray-panel.centre", "main.drag", "main.drag"}));
}

TEST_F(ShellOperationsTest, EmitSendsTheEventWithItsPayloadToEveryWindow) {
  // The payload is passed through as given, and a missing payload becomes null. The event name
  // must be a string.
  EXPECT_EQ(post(R"({"op":"emit","event":"e2e-ping","payload":{"n":1}})", kTrayPanelLabel),
            nullptr);
  EXPECT_EQ(post(R"({"op":"emit","event":"bare"})"), nullptr);
  EXPECT_TRUE(post(R"({"op":"emit"})").get<std::string>().starts_with("ERROR:命令参数无效: "));
  EXPECT_TRUE(
      post(R"({"op":"emit","event":7})").get<std::string>().starts_with("ERROR:命令参数无效: "));
  EXPECT_EQ(log, (Log{R"(emit e2e-ping {"n":1})", "emit bare null"}));
  emit_failure = "no listeners";
  // The emitter's failure text becomes the reply's error unchanged.
  EXPECT_EQ(post(R"({"op":"emit","event":"e"})"), "ERROR:no listeners");
}

TEST_F(ShellOperationsTest, OpenExternalOpensWebAndMailLinksOnly) {
  // Only links that is_external_link accepts are opened. Refused ones get the fixed error and
  // never reach the browser, as the final log shows.
  EXPECT_EQ(post(R"({"op":"open_external","url":"https://example.com/a?b=1"})"), nullptr);
  EXPECT_EQ(post(R"({"op":"open_external","url":"mailto:someone@example.com"})"), nullptr);
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "velmora://app/index.html", ""}) {
    Json message = {{"op", "open_external"}, {"url", url}};
    EXPECT_EQ(post(message.dump()), "ERROR:只能打开 http、https 或邮件链接") << url;
  }
  EXPECT_TRUE(
      post(R"({"op":"open_external"})").get<std::string>().starts_with("ERROR:命令参数无效: "));
  EXPECT_EQ(log, (Log{"open https://example.com/a?b=1", "open mailto:someone@example.com"}));
}

// ---- the event script ----

TEST(EventScriptTest, CallsThePageDispatcherWithTheEventAndPayload) {
  // The call is guarded by the host object's presence, so the script does nothing on a page
  // without the dispatcher. Event and payload are sent as one JSON object.
  EXPECT_EQ(
      event_script("tray-panel-shown", nullptr),
      R"(window.__velmoraHost&&window.__velmoraHost.dispatch({"event":"tray-panel-shown","payload":null}))");
  EXPECT_EQ(
      event_script("e", Json{{"n", 1}, {"list", {1, "two"}}}),
      R"(window.__velmoraHost&&window.__velmoraHost.dispatch({"event":"e","payload":{"n":1,"list":[1,"two"]}}))");
}

TEST(EventScriptTest, PayloadTextIsJsonEscapedAndNothingMore) {
  // Quotes and backslashes are escaped as JSON; the script is run as script, not placed in HTML,
  // so "</script>" needs nothing, and U+2028 is valid in a string literal since ES2019.
  const std::pair<Json, std::string> cases[] = {
      {R"(say "hi" \o/)", R"("say \"hi\" \\o/")"},
      {"</script><script>alert(1)</script>", R"("</script><script>alert(1)</script>")"},
      {"line\u2028separator", "\"line\u2028separator\""},
      {"tab\tnewline\n", R"("tab\tnewline\n")"},
      {"\x01", R"("\u0001")"},
      // Invalid UTF-8 becomes U+FFFD rather than failing the event.
      {std::string("bad \xff byte"), "\"bad \xEF\xBF\xBD byte\""},
  };
  for (const auto& [payload, json] : cases) {
    EXPECT_EQ(event_script("e", payload),
              R"(window.__velmoraHost&&window.__velmoraHost.dispatch({"event":"e","payload":)" +
                  json + "})")
        << payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  // The event name is escaped as JSON just like the payload.
  EXPECT_EQ(
      event_script(R"(a"b)", nullptr),
      R"(window.__velmoraHost&&window.__velmoraHost.dispatch({"event":"a\"b","payload":null}))");
}

}  // namespace
}  // namespace velmora
