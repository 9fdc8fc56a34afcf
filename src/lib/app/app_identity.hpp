#pragma once

#include <string>

#include "command_registry.hpp"

namespace velmora {

inline constexpr const char* kBundleIdentifier = "com.kelvaro.velmoradesk.desktop";
inline constexpr const char* kProductName = "澜刻";
inline constexpr const char* kProgramName = "velmora-desk";

// The build's own names: what this binary really runs on, not a fixed string.
std::string build_version();
std::string build_platform();
std::string build_arch();

// {version, platform, arch} in that member order.
Json desktop_app_info();

void register_app_info_command(CommandRegistry& registry);

}  // namespace velmora
