#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_identity.hpp"

namespace velmora {

// How this build introduces itself to the service.
struct ClientIdentity {
  std::string version_name = build_version();
  std::string platform = build_platform();
};

// major × 10000 + minor × 100 + patch of "major.minor.patch", in unsigned 64-bit arithmetic
// that stops at its largest value instead of wrapping: a huge version must never look older.
// A missing part, or one without leading digits, counts as 0.
std::uint64_t version_code(std::string_view version_name);

// The header lines of one request, in sending order: the identification headers, then
// "Authorization" when the token is not empty, then the JSON content type when a body is sent.
std::vector<std::string> request_headers(const ClientIdentity& identity, std::string_view token,
                                         bool has_body);

}  // namespace velmora
