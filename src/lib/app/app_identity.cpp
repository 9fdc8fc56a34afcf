/*
 * Reports the build's version, operating system and CPU architecture, each picked at compile time
 * from predefined macros. It exposes them to the page as the desktop_app_info command, which
 * ignores its arguments and returns the three values as one object.
 */
#include "app/app_identity.hpp"

#ifndef VELMORA_VERSION
// The build may pass its own VELMORA_VERSION; otherwise this default applies.
#define VELMORA_VERSION "1.17.0"
#endif

namespace velmora {

std::string build_version() { return VELMORA_VERSION; }

std::string build_platform() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

std::string build_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#else
  return "unknown";
#endif
}

Json desktop_app_info() {
  Json info = Json::object();
  info["version"] = build_version();
  info["platform"] = build_platform();
  info["arch"] = build_arch();
  return info;
}

void register_app_info_command(CommandRegistry& registry) {
  registry.add("desktop_app_info", [](const Json&) { return desktop_app_info(); });
}

}  // namespace velmora
