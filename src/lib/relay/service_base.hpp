#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// The build's service base URL (the VELMORA_API_BASE build setting).
std::string default_service_base();

// The service base URL this host talks to, for self-hosting: the environment variable
// VELMORA_API_BASE, else the member "apiBase" of config.json in the data folder, else the
// build's default. Blank values, and a config file that is missing or not a JSON object with
// a string "apiBase", count as not set.
std::string resolve_service_base(const std::filesystem::path& data_dir);

// The same with the environment's value given (null when the variable is not set).
std::string resolve_service_base(const char* environment_value,
                                 const std::filesystem::path& data_dir);

}  // namespace velmora
