#include "tray/tray_controller.hpp"

#include "tray/panel_placement.hpp"
#include "tray/tray_images.hpp"

namespace velmora {

TrayController::TrayController(TrayPlatform platform) : platform_(std::move(platform)) {}

std::uint64_t TrayController::now() const {
  std::int64_t ms = platform_.now_ms();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

void TrayController::toggle_tray_panel(const LogicalRect& icon) {
  WindowHandle* panel = platform_.windows.find_window(kTrayPanelLabel);
  if (!panel) return;

  // Still open (it never had the focus, so no focus loss closed it): this click closes it.
  if (panel->is_visible().value_or(false)) {
    (void)panel->hide();
    return;
  }

  std::uint64_t now_ms = now();
  std::uint64_t since_hide = now_ms > last_panel_hide_ms_ ? now_ms - last_panel_hide_ms_ : 0;
  if (since_hide < kPanelReopenGuardMs) return;

  // Without a size there is nothing to place; the panel opens where it last was.
  if (std::optional<PhysicalSize> size = panel->outer_size()) {
    double scale = panel->scale_factor().value_or(1.0);
    std::vector<Monitor> monitors = platform_.monitors.monitors();
    (void)panel->set_outer_position(place_tray_panel(icon, scale, *size, monitors));
  }
  (void)panel->show();
  (void)panel->focus();
  (void)platform_.events.emit(kTrayPanelShownEvent, nullptr);
}

void TrayController::on_panel_focus_lost() {
  last_panel_hide_ms_ = now();
  if (WindowHandle* panel = platform_.windows.find_window(kTrayPanelLabel)) (void)panel->hide();
}

OpResult TrayController::show_main_window() {
  WindowHandle* main = platform_.windows.find_window(kMainWindowLabel);
  if (!main) return OpResult::failure("主窗口不存在");
  if (OpResult shown = main->show(); !shown.ok()) return shown;
  (void)main->unminimize();
  if (OpResult focused = main->focus(); !focused.ok()) return focused;
  if (WindowHandle* panel = platform_.windows.find_window(kTrayPanelLabel)) (void)panel->hide();
  return OpResult::success();
}

void TrayController::activate_menu_item(std::string_view id) {
  if (id == kTrayShowMainItem) {
    (void)show_main_window();
  } else if (id == kTrayQuitItem) {
    platform_.app.request_exit(0);
  }
}

void TrayController::tray_quit() { platform_.app.request_exit(0); }

OpResult TrayController::tray_open_main(const std::optional<std::string>& page) {
  if (OpResult shown = show_main_window(); !shown.ok()) return shown;
  // An empty page name is still a request to navigate; the page decides what it means.
  if (page) (void)platform_.events.emit(kTrayNavigateEvent, *page);
  return OpResult::success();
}

OpResult TrayController::tray_hide_panel() {
  WindowHandle* panel = platform_.windows.find_window(kTrayPanelLabel);
  return panel ? panel->hide() : OpResult::success();
}

void TrayController::set_tray_icon(TrayIcon* icon) {
  icon_ = icon;
  if (!icon_ || !held_title_) return;
  std::optional<std::string> title = std::move(*held_title_);
  held_title_.reset();
  // Nobody is waiting for an answer any more; a failure shows as the plain icon.
  (void)tray_set_title(title);
}

OpResult TrayController::tray_set_title(const std::optional<std::string>& title) {
  if (!icon_ && icon_expected_) {
    held_title_ = title;
    return OpResult::success();
  }
  if (!icon_) return OpResult::failure("托盘图标未初始化");
  bool running = title && !title->empty();
  if (running != tray_icon_running_) {
    OpResult swapped =
        icon_->set_image(tray_image_png(running ? TrayImage::running : TrayImage::normal));
    if (!swapped.ok()) return swapped;
    tray_icon_running_ = running;
  }
  return icon_->set_title(title);
}

}  // namespace velmora
