/*
 * Tests the tray controller against fakes. The fixture itself acts as the window directory,
 * monitor list, event emitter and exit hook, and a lambda that reads `now` serves as the clock.
 * FakeWindow and the fixture's emit append to one shared log, so tests can compare the exact order
 * of window operations and events. Commands run through a CommandRegistry that the fixture's
 * constructor fills from the controller, and call() turns each reply into a value or an "ERROR:"
 * string. Time-dependent behaviour is driven by setting `now` before each click or focus loss.
 */
#include "tray/tray_controller.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command_registry.hpp"
#include "tray/tray_commands.hpp"
#include "tray/tray_images.hpp"

namespace velmora {
namespace {

using Log = std::vector<std::string>;

// A window that records what was done to it in a log shared with the other fakes, so tests can
// check the order of operations. `fail` makes an operation fail with the given text.
class FakeWindow : public WindowHandle {
 public:
  // Holds the log by reference, so the log must outlive the window; the fixture declares its log
  // before both windows for this reason.
  FakeWindow(std::string label, Log& log) : label_(std::move(label)), log_(log) {}

  OpResult show() override {
    return act("show", [this] { visible = true; });
  }
  OpResult hide() override {
    return act("hide", [this] { visible = false; });
  }
  OpResult unminimize() override {
    return act("unminimize", [] {});
  }
  OpResult focus() override {
    return act("focus", [] {});
  }
  OpResult set_outer_position(PhysicalPoint to) override {
    return act("move " + std::to_string(to.x) + "," + std::to_string(to.y),
               [this, to] { position = to; });
  }
  // Returns nullopt when visibility_known is false, which lets tests model a platform that cannot
  // report visibility.
  std::optional<bool> is_visible() override {
    return visibility_known ? std::optional<bool>(visible) : std::nullopt;
  }
  std::optional<double> scale_factor() override { return scale; }
  std::optional<PhysicalSize> outer_size() override { return size; }

  bool visible = false;
  bool visibility_known = true;
  std::optional<double> scale = 1.0;
  std::optional<PhysicalSize> size = PhysicalSize{320, 432};
  std::optional<PhysicalPoint> position;
  std::map<std::string, std::string> fail;  // operation name → failure text

 private:
  // Logs the full description before checking for failure, so a failed operation still appears in
  // the log. The effect runs only on success, so a failing show leaves `visible` unchanged.
  template <typename Effect>
  OpResult act(const std::string& what, Effect effect) {
    // The failure key is the first word, so "move 852,30" is looked up as "move".
    std::string op = what.substr(0, what.find(' '));
    log_.push_back(label_ + "." + what);
    if (auto found = fail.find(op); found != fail.end()) return OpResult::failure(found->second);
    effect();
    return OpResult::success();
  }

  std::string label_;
  Log& log_;
};

// Records every image and title it accepts. A set failure text makes the matching call fail
// without recording anything.
class FakeIcon : public TrayIcon {
 public:
  OpResult set_image(std::span<const std::uint8_t> png) override {
    if (image_failure) return OpResult::failure(*image_failure);
    images.emplace_back(png.begin(), png.end());
    return OpResult::success();
  }
  OpResult set_title(const std::optional<std::string>& text) override {
    if (title_failure) return OpResult::failure(*title_failure);
    titles.push_back(text);
    return OpResult::success();
  }

  std::vector<std::vector<std::uint8_t>> images;
  std::vector<std::optional<std::string>> titles;
  std::optional<std::string> image_failure;
  std::optional<std::string> title_failure;
};

// Copies the controller's image bytes into a vector so that expected and recorded images compare
// with ==.
std::vector<std::uint8_t> png_of(TrayImage image) {
  auto bytes = tray_image_png(image);
  return {bytes.begin(), bytes.end()};
}

// A nonzero start, so hide times the tests cause differ from the 0 that the hide-time checks
// expect when nothing was recorded.
constexpr std::int64_t kStart = 1'700'000'000'000;
// A click on a 24 × 24 icon at the top of a 1920 × 1080 monitor.
constexpr LogicalRect kIcon{1000, 0, 24, 24};
// Where the panel's top-left lands for kIcon at scale 1. The centre is 1000 + 12 = 1012, and
// subtracting half of the 320 px width gives 852. The top is 0 + 24 + 6 = 30.
constexpr PhysicalPoint kUnderIcon{852, 30};

// Because the fixture implements the platform interfaces itself, tests steer monitors, emit
// failures and windows by editing its fields.
class TrayFixture : public ::testing::Test,
                    public WindowDirectory,
                    public MonitorList,
                    public EventEmitter,
                    public AppExit {
 protected:
  // Runs after all members are built, so both the registry and the controller exist when the tray
  // commands are registered.
  TrayFixture() { register_tray_commands(registry, tray); }

  // Resetting main or panel makes this lookup return nullptr, which is how tests model a missing
  // window.
  WindowHandle* find_window(std::string_view label) override {
    if (label == kMainWindowLabel) return main.get();
    if (label == kTrayPanelLabel) return panel.get();
    return nullptr;
  }
  std::vector<Monitor> monitors() override { return screens; }
  OpResult emit(std::string_view event, const Json& payload) override {
    log.push_back("emit " + std::string(event) + " " + payload.dump());
    // The event is logged even when emit_failure makes it fail, so tests can see that an
    // announcement was attempted.
    return emit_failure ? OpResult::failure(*emit_failure) : OpResult::success();
  }
  void request_exit(int code) override { exit_codes.push_back(code); }

  // Calls a command the way the page does; returns the result or "ERROR:<message>".
  Json call(const std::string& command, const Json& args = Json::object()) {
    // Stays "NO REPLY" if dispatch does not invoke the callback before returning.
    Json result = "NO REPLY";
    registry.dispatch(command, args, [&](CommandReply reply) {
      result = reply.ok ? reply.value : Json("ERROR:" + reply.error);
    });
    return result;
  }

  // Sets the clock first, since the controller reads the time through the lambda during the call.
  void click_at(std::int64_t ms) {
    now = ms;
    tray.toggle_tray_panel(kIcon);
  }
  void focus_lost_at(std::int64_t ms) {
    now = ms;
    tray.on_panel_focus_lost();
  }
  bool logged(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) != log.end();
  }

  Log log;
  // Declared after log, because each FakeWindow stores a reference to it.
  std::unique_ptr<FakeWindow> main = std::make_unique<FakeWindow>("main", log);
  std::unique_ptr<FakeWindow> panel = std::make_unique<FakeWindow>("panel", log);
  // One 1920 × 1080 monitor whose work area equals its full area.
  std::vector<Monitor> screens = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}};
  std::optional<std::string> emit_failure;
  std::vector<int> exit_codes;
  std::int64_t now = kStart;
  // Declared after the fields its platform reads. Its clock lambda returns `now` at call time, not
  // at construction.
  TrayController tray{TrayPlatform{*this, *this, *this, *this, [this] { return now; }}};
  CommandRegistry registry;
};

// ---- toggle_tray_panel and the 250 ms rule ----

using TogglePanelTest = TrayFixture;

TEST_F(TogglePanelTest, ClickPlacesShowsFocusesThenAnnounces) {
  click_at(kStart);
  EXPECT_EQ(log,
            (Log{"panel.move 852,30", "panel.show", "panel.focus", "emit tray-panel-shown null"}));
  EXPECT_TRUE(panel->visible);
}

// The user's view: open, click again (the focus loss comes first and closes it), third click.
TEST_F(TogglePanelTest, SecondClickClosesAndStaysClosedThirdClickLaterReopens) {
  click_at(kStart);
  ASSERT_TRUE(panel->visible);

  // Five seconds after opening, the focus loss hides the panel and records that time as the last
  // hide.
  focus_lost_at(kStart + 5000);
  EXPECT_EQ(tray.last_panel_hide_ms(), static_cast<std::uint64_t>(kStart + 5000));
  EXPECT_FALSE(panel->visible);
  // 40 ms after the focus loss is under 250 ms, so this click is swallowed instead of reopening
  // the panel that was just closed.
  click_at(kStart + 5000 + 40);
  EXPECT_FALSE(panel->visible);

  // 600 ms after the loss the guard has expired, so the panel opens and is announced a second
  // time.
  click_at(kStart + 5000 + 600);
  EXPECT_TRUE(panel->visible);
  EXPECT_EQ(std::count(log.begin(), log.end(), "emit tray-panel-shown null"), 2);
}

class ReopenGuardTest : public TrayFixture,
                        public ::testing::WithParamInterface<std::pair<std::int64_t, bool>> {};

TEST_P(ReopenGuardTest, ClickAfterFocusLossOpensOnlyFrom250Ms) {
  auto [after_ms, opens] = GetParam();
  // Hides the panel at kStart and then clicks after_ms later; the table puts the boundary at
  // exactly 250.
  focus_lost_at(kStart);
  click_at(kStart + after_ms);
  EXPECT_EQ(panel->visible, opens);
  EXPECT_EQ(logged("emit tray-panel-shown null"), opens);
}

INSTANTIATE_TEST_SUITE_P(Table, ReopenGuardTest,
                         ::testing::Values(std::pair<std::int64_t, bool>{0, false},
                                           std::pair<std::int64_t, bool>{249, false},
                                           std::pair<std::int64_t, bool>{250, true},
                                           std::pair<std::int64_t, bool>{251, true},
                                           // A clock that went back counts as no time passed.
                                           std::pair<std::int64_t, bool>{-10'000, false}));

TEST_F(TogglePanelTest, ClickOnAnOpenPanelThatNeverHadFocusHidesIt) {
  panel->visible = true;
  click_at(kStart);
  EXPECT_EQ(log, (Log{"panel.hide"}));
  // Hiding by click leaves the hide time at 0, so only a focus loss starts the 250 ms guard.
  EXPECT_EQ(tray.last_panel_hide_ms(), 0u);
}

TEST_F(TogglePanelTest, UnknownVisibilityCountsAsHidden) {
  // The panel is visible but reports unknown; the controller takes nullopt as hidden and opens the
  // panel.
  panel->visibility_known = false;
  panel->visible = true;
  click_at(kStart);
  EXPECT_TRUE(logged("panel.show"));
  EXPECT_TRUE(logged("emit tray-panel-shown null"));
}

TEST_F(TogglePanelTest, NothingHappensWithoutAPanel) {
  panel.reset();
  click_at(kStart);
  // With no panel window, nothing is moved, shown or announced.
  EXPECT_TRUE(log.empty());
}

TEST_F(TogglePanelTest, UnknownSizeShowsThePanelWhereItWas) {
  panel->size.reset();
  click_at(kStart);
  // Without the panel's size no placement is computed, so the move is skipped and the rest of the
  // sequence proceeds.
  EXPECT_EQ(log, (Log{"panel.show", "panel.focus", "emit tray-panel-shown null"}));
}

TEST_F(TogglePanelTest, ReadingsThatFailFallBackToScaleOneAndNoMonitors) {
  panel->scale.reset();
  screens.clear();
  tray.toggle_tray_panel({0, 0, 24, 24});
  // Unclamped: 12 - 160 at scale 1.
  EXPECT_EQ(panel->position, (PhysicalPoint{-148, 30}));
}

TEST_F(TogglePanelTest, UsesThePanelsScaleFactor) {
  panel->scale = 2.0;
  panel->size = PhysicalSize{640, 864};
  screens = {{{0, 0, 3840, 2160}, {0, 0, 3840, 2160}}};
  click_at(kStart);
  // The icon (1000, 0, 24, 24) at scale 2 becomes (2000, 0, 48, 48). Its centre 2024 minus 320
  // gives 1704, and 48 + 6 gives 54.
  EXPECT_EQ(panel->position, (PhysicalPoint{1704, 54}));
}

TEST_F(TogglePanelTest, WindowFailuresAreIgnoredAndThePanelIsStillAnnounced) {
  // Every step fails, yet the log shows all of them. Failures do not stop the sequence, and the
  // announcement is still attempted.
  panel->fail = {{"move", "cannot move"}, {"show", "cannot show"}, {"focus", "cannot focus"}};
  emit_failure = "no listeners";
  click_at(kStart);
  EXPECT_EQ(log,
            (Log{"panel.move 852,30", "panel.show", "panel.focus", "emit tray-panel-shown null"}));
}

TEST_F(TogglePanelTest, FocusLossBeforeNineteenSeventyRecordsZero) {
  panel->visible = true;
  // A negative clock reading is stored as 0, while the panel is still hidden.
  focus_lost_at(-5);
  EXPECT_EQ(tray.last_panel_hide_ms(), 0u);
  EXPECT_FALSE(panel->visible);
}

// ---- show_main_window, tray_open_main and the menu ----

using MainWindowTest = TrayFixture;

// navigated_to is the page expected in the tray-navigate event, or nullopt when no event should be
// sent.
struct OpenMainCase {
  const char* name;
  Json args;
  std::optional<std::string> navigated_to;
  friend void PrintTo(const OpenMainCase& c, std::ostream* os) { *os << c.name; }
};

class OpenMainTest : public TrayFixture, public ::testing::WithParamInterface<OpenMainCase> {};

TEST_P(OpenMainTest, ShowsTheMainWindowThenNavigatesWhenAPageIsGiven) {
  const OpenMainCase& c = GetParam();
  panel->visible = true;
  EXPECT_EQ(call("tray_open_main", c.args), Json(nullptr));

  // Show, restore and focus come before hiding the panel, and navigation comes last.
  Log expected = {"main.show", "main.unminimize", "main.focus", "panel.hide"};
  if (c.navigated_to) expected.push_back("emit tray-navigate " + Json(*c.navigated_to).dump());
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(panel->visible);
}

// An empty string still navigates. Only a null or absent page skips the event.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenMainTest,
    ::testing::Values(OpenMainCase{"Focus", {{"page", "focus"}}, "focus"},
                      OpenMainCase{"EmptyPageStillNavigates", {{"page", ""}}, ""},
                      OpenMainCase{"NullPage", {{"page", nullptr}}, std::nullopt},
                      OpenMainCase{"NoPageArgument", Json::object(), std::nullopt}),
    [](const ::testing::TestParamInfo<OpenMainCase>& info) { return info.param.name; });

TEST_F(MainWindowTest, OpenMainWithoutAMainWindowFailsAndDoesNotNavigate) {
  // With no main window, the command fails before touching the panel, so the panel stays visible.
  main.reset();
  panel->visible = true;
  EXPECT_EQ(call("tray_open_main", {{"page", "focus"}}), Json("ERROR:主窗口不存在"));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(panel->visible);
}

// A number given as the page is rejected before any window is touched.
TEST_F(MainWindowTest, OpenMainRejectsAPageThatIsNotText) {
  EXPECT_EQ(call("tray_open_main", {{"page", 3}}),
            Json("ERROR:命令参数无效: page 必须是字符串或 null"));
  EXPECT_TRUE(log.empty());
}

// An emit failure during navigation does not change the null answer.
TEST_F(MainWindowTest, AFailedNavigateEventStillAnswersNull) {
  emit_failure = "no listeners";
  EXPECT_EQ(call("tray_open_main", {{"page", "focus"}}), Json(nullptr));
}

// Failures to unminimize or to hide the panel are swallowed, while show and focus failures are
// returned.
TEST_F(MainWindowTest, ShowAndFocusFailuresAreReportedRestoreAndPanelFailuresAreNot) {
  main->fail = {{"unminimize", "cannot restore"}};
  panel->fail = {{"hide", "cannot hide"}};
  EXPECT_TRUE(tray.show_main_window().ok());

  main->fail = {{"show", "cannot show"}};
  OpResult shown = tray.show_main_window();
  ASSERT_FALSE(shown.ok());
  EXPECT_EQ(shown.error(), "cannot show");

  log.clear();
  main->fail = {{"focus", "cannot focus"}};
  // The command turns the focus failure into its error reply.
  EXPECT_EQ(call("tray_open_main", {{"page", "focus"}}), Json("ERROR:cannot focus"));
  // The routine stops at the focus failure: the panel stays and nothing navigates.
  EXPECT_EQ(log, (Log{"main.show", "main.unminimize", "main.focus"}));
}

TEST_F(MainWindowTest, MenuOpensTheMainWindowIgnoringFailuresAndQuitsWithZero) {
  main.reset();
  // With no main window, this menu item does nothing and, in particular, does not exit.
  tray.activate_menu_item(kTrayShowMainItem);
  EXPECT_TRUE(exit_codes.empty());

  main = std::make_unique<FakeWindow>("main", log);
  // The first menu item opens the main window.
  tray.activate_menu_item(kTrayMenuItems[0].id);
  EXPECT_TRUE(main->visible);

  tray.activate_menu_item(kTrayQuitItem);
  EXPECT_EQ(exit_codes, (std::vector<int>{0}));
}

TEST_F(MainWindowTest, QuitAnswersNullAndAsksToExitWithZero) {
  EXPECT_EQ(call("tray_quit"), Json(nullptr));
  EXPECT_EQ(exit_codes, (std::vector<int>{0}));
}

TEST_F(MainWindowTest, HidePanel) {
  panel->visible = true;
  EXPECT_EQ(call("tray_hide_panel"), Json(nullptr));
  EXPECT_FALSE(panel->visible);

  // A hide failure is reported as the command's error.
  panel->fail = {{"hide", "cannot hide"}};
  EXPECT_EQ(call("tray_hide_panel"), Json("ERROR:cannot hide"));

  panel.reset();
  // A missing panel counts as already hidden and answers null.
  EXPECT_EQ(call("tray_hide_panel"), Json(nullptr));
}

// ---- tray_set_title and the image swap ----

struct TitleCase {
  const char* name;
  std::vector<Json> titles;              // consecutive calls
  std::vector<TrayImage> images_loaded;  // in order, across all calls
  std::optional<std::string> last_title;
  friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
};

class SetTitleTest : public TrayFixture, public ::testing::WithParamInterface<TitleCase> {
 protected:
  // Hands the icon to the controller before any command runs, so each title call reaches it.
  SetTitleTest() { tray.set_tray_icon(&icon); }
  FakeIcon icon;
};

TEST_P(SetTitleTest, SwapsTheImageOnlyWhenRunningChanges) {
  const TitleCase& c = GetParam();
  // Each title is its own command call, and every one must answer null.
  for (const Json& title : c.titles) {
    ASSERT_EQ(call("tray_set_title", {{"title", title}}), Json(nullptr)) << title;
  }
  std::vector<std::vector<std::uint8_t>> expected;
  for (TrayImage image : c.images_loaded) expected.push_back(png_of(image));
  EXPECT_EQ(icon.images, expected);
  // The controller reports running exactly when the last image loaded was the running one; if no
  // image was loaded, it is not running.
  EXPECT_EQ(tray.tray_icon_running(),
            !c.images_loaded.empty() && c.images_loaded.back() == TrayImage::running);
  // Every call sets a title even when no image changes. back() is safe because each case has at
  // least one title.
  ASSERT_EQ(icon.titles.size(), c.titles.size());
  EXPECT_EQ(icon.titles.back(), c.last_title);
}

// A non-empty string switches to the running image once, and null or an empty string switches back
// to normal. An image loads only when that state changes.
INSTANTIATE_TEST_SUITE_P(
    Table, SetTitleTest,
    ::testing::Values(
        TitleCase{"RunningSwapsOnce", {"24:59"}, {TrayImage::running}, "24:59"},
        TitleCase{"NextSecondDoesNotReload", {"24:59", "24:58"}, {TrayImage::running}, "24:58"},
        TitleCase{"NullRestores",
                  {"24:59", "24:58", nullptr},
                  {TrayImage::running, TrayImage::normal},
                  std::nullopt},
        TitleCase{"EmptyRestores", {"24:59", ""}, {TrayImage::running, TrayImage::normal}, ""},
        TitleCase{"IdleStaysNormal", {nullptr, ""}, {}, ""},
        TitleCase{"SecondSessionSwapsAgain",
                  {"24:59", nullptr, "00:01"},
                  {TrayImage::running, TrayImage::normal, TrayImage::running},
                  "00:01"}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

TEST_F(MainWindowTest, SetTitleWithoutAnIconFails) {
  // Without an icon and without expect_tray_icon, the command fails and the running state stays
  // false.
  EXPECT_EQ(call("tray_set_title", {{"title", "24:59"}}), Json("ERROR:托盘图标未初始化"));
  EXPECT_FALSE(tray.tray_icon_running());
}

TEST_F(MainWindowTest, ATitleSetBeforeTheIconArrivesIsShownOnIt) {
  // After expect_tray_icon, titles sent before the icon exists are accepted and held. When the
  // icon is set, only the latest title is applied, with a single load of the running image.
  tray.expect_tray_icon();
  EXPECT_EQ(call("tray_set_title", {{"title", "24:59"}}), Json(nullptr));
  EXPECT_EQ(call("tray_set_title", {{"title", "24:58"}}), Json(nullptr));
  FakeIcon icon;
  tray.set_tray_icon(&icon);
  EXPECT_EQ(icon.titles, (std::vector<std::optional<std::string>>{"24:58"}));
  EXPECT_EQ(icon.images, (std::vector<std::vector<std::uint8_t>>{png_of(TrayImage::running)}));
  EXPECT_TRUE(tray.tray_icon_running());
}

TEST_F(MainWindowTest, AFailedImageSwapKeepsTheStateAndSkipsTheTitle) {
  FakeIcon icon;
  tray.set_tray_icon(&icon);
  icon.image_failure = "图片无法解码";
  // The image failure is returned, running stays false and the title is not set.
  EXPECT_EQ(call("tray_set_title", {{"title", "24:59"}}), Json("ERROR:图片无法解码"));
  EXPECT_FALSE(tray.tray_icon_running());
  EXPECT_TRUE(icon.titles.empty());

  // The next tick tries the swap again.
  icon.image_failure.reset();
  // Because running stayed false, the next non-empty title tries the swap again and this time
  // loads the image once.
  EXPECT_EQ(call("tray_set_title", {{"title", "24:58"}}), Json(nullptr));
  EXPECT_TRUE(tray.tray_icon_running());
  EXPECT_EQ(icon.images, (std::vector<std::vector<std::uint8_t>>{png_of(TrayImage::running)}));
}

TEST_F(MainWindowTest, AFailedTitleIsReported) {
  FakeIcon icon;
  tray.set_tray_icon(&icon);
  icon.title_failure = "cannot set title";
  // A title failure is returned as the command's error.
  EXPECT_EQ(call("tray_set_title", {{"title", "24:59"}}), Json("ERROR:cannot set title"));
}

}  // namespace
}  // namespace velmora
