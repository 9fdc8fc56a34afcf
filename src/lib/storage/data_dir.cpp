/*
 * Finds the per-user data folder and creates folders owner-only. The base is XDG_DATA_HOME when it
 * is absolute, otherwise home/.local/share. Home comes from HOME, then from the password entry.
 */
#include "storage/data_dir.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/app_identity.hpp"
#include "command_registry.hpp"

namespace velmora {
namespace {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    return entry->pw_dir;
  }
  // An empty path means no home is known; roaming_dir turns that into an error.
  return {};
}

std::filesystem::path roaming_dir() {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and would follow the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  std::filesystem::path home = home_dir();
  if (home.empty()) throw CommandError("获取本地数据目录失败: 无法确定用户主目录");
  return home / ".local" / "share";
}

}  // namespace

std::filesystem::path app_data_dir() { return roaming_dir() / kBundleIdentifier; }

void ensure_private_dir(const std::filesystem::path& dir) {
  std::error_code error;
  // An existing folder is accepted as it is, without checking or changing its mode.
  if (std::filesystem::is_directory(dir, error)) return;
  if (dir.has_parent_path()) {
    // Parents get the default mode; only the last level is made 0700 by mkdir below.
    std::filesystem::create_directories(dir.parent_path(), error);
    if (error) throw CommandError("创建本地数据目录失败: " + error.message());
  }
  // EEXIST is tolerated for a folder made meanwhile; the check below still rejects a file standing
  // in its place.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw CommandError(std::string("创建本地数据目录失败: ") + std::strerror(errno));
  }
  if (!std::filesystem::is_directory(dir, error)) {
    throw CommandError("创建本地数据目录失败: " + dir.string() + " 不是目录");
  }
}

}  // namespace velmora
