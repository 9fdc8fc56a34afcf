#include <curl/curl.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "app/app_identity.hpp"
#include "app/host_services.hpp"
#include "assets/asset_bundle.hpp"
#include "gtk/desktop_shell.hpp"
#include "gtk/tray_host.hpp"
#include "relay/service_base.hpp"
#include "storage/local_store.hpp"
#include "updater/install.hpp"

namespace {

bool has_flag(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i) {
    if (flag == argv[i]) return true;
  }
  return false;
}

std::string cache_dir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::string base = xdg && *xdg == '/' ? xdg : std::string(g_get_home_dir()) + "/.cache";
  return base + "/" + velmora::kBundleIdentifier;
}

int run(int argc, char** argv) {
  using namespace velmora;
  // Read before anything can replace the executable: afterwards /proc/self/exe names a deleted file.
  updater::ProcessImage image = updater::capture_process_image();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Names the data folders and the window class after us rather than the binary's path.
  g_set_prgname(kProgramName);
  g_set_application_name(kProductName);
  // The tray panel opens next to the tray icon and the menu at the pointer; a Wayland client
  // cannot place its windows, so where X11 is offered too (XWayland) the host uses it.
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("cannot open the display");

  LocalStore store;
  CommandRegistry commands;
  register_app_info_command(commands);
  register_storage_commands(commands, store);

  gtk::ShellOptions options;
  options.automation = has_flag(argc, argv, "--automation");
  options.developer_tools = std::getenv("VELMORA_DEVTOOLS") != nullptr;
  options.data_dir = app_data_dir().string();
  options.cache_dir = cache_dir();
  gtk::DesktopShell shell(options, commands, embedded_assets());
  gtk::TrayHost tray(shell, commands);
  // Declared after the shell so its worker threads finish before the windows go away.
  HostServices services(resolve_service_base(app_data_dir()), std::move(image));
  services.register_commands(commands);
  services.register_shell_operations(shell);
  return shell.run();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (...) {
  }
  std::fprintf(stderr, "error while running velmora_desk\n");
  return 1;
}
