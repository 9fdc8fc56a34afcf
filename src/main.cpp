#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "app/app_identity.hpp"
#include "assets/asset_bundle.hpp"
#include "gtk/desktop_shell.hpp"
#include "storage/local_store.hpp"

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
  // Names the data folders and the window class after us rather than the binary's path.
  g_set_prgname(kProgramName);
  g_set_application_name(kProductName);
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
