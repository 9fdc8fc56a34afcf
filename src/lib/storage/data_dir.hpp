#pragma once

#include <filesystem>
#include <functional>

namespace velmora {

// The per-user roaming application-data folder joined with the bundle identifier.
// Throws CommandError with the "获取本地数据目录失败:" prefix when it cannot be resolved.
std::filesystem::path app_data_dir();

// Creates the folder and its parents; the folder itself is created owner-only.
// Throws CommandError with the "创建本地数据目录失败:" prefix.
void ensure_private_dir(const std::filesystem::path& dir);

using DataDirResolver = std::function<std::filesystem::path()>;

}  // namespace velmora
