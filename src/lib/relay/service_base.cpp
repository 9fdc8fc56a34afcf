/*
 * Picks the service base URL in order: the environment value, then config.json in the data folder,
 * then the compiled-in default. Each source is trimmed and skipped when blank.
 */
#include "relay/service_base.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include "command_registry.hpp"

#ifndef VELMORA_API_BASE
// Used only when the build does not define VELMORA_API_BASE itself.
#define VELMORA_API_BASE "http://127.0.0.1:8787"
#endif

namespace velmora {

namespace {

std::optional<std::string> non_blank(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  // For "  x \n" the first and last non-space index are both 2, so the length is 1 and the result
  // is "x".
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

std::optional<std::string> configured_base(const std::filesystem::path& data_dir) {
  std::ifstream file(data_dir / "config.json", std::ios::binary);
  if (!file) return std::nullopt;
  // Without exceptions, bad JSON yields a discarded value, which is not an object, so a broken
  // file is treated like a missing one.
  Json config = Json::parse(file, nullptr, /*allow_exceptions=*/false);
  if (!config.is_object()) return std::nullopt;
  auto base = config.find("apiBase");
  if (base == config.end() || !base->is_string()) return std::nullopt;
  return non_blank(base->get<std::string>());
}

}  // namespace

std::string default_service_base() { return VELMORA_API_BASE; }

std::string resolve_service_base(const char* environment_value,
                                 const std::filesystem::path& data_dir) {
  // A variable that is set but blank does not end the search; the config file is still read.
  if (environment_value != nullptr) {
    if (auto base = non_blank(environment_value)) return *base;
  }
  if (auto base = configured_base(data_dir)) return *base;
  return default_service_base();
}

std::string resolve_service_base(const std::filesystem::path& data_dir) {
  return resolve_service_base(std::getenv("VELMORA_API_BASE"), data_dir);
}

}  // namespace velmora
