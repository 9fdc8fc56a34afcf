/*
 * Builds the header lines that identify this build to the service. They include a numeric version
 * code taken from the version name with saturating arithmetic, so oversized parts clamp to the
 * largest value.
 */
#include "relay/client_headers.hpp"

#include <limits>

namespace velmora {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > kMax - a ? kMax : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // The a != 0 test avoids dividing by zero; a zero factor simply gives zero.
  return a != 0 && b > kMax / a ? kMax : a * b;
}

// The leading decimal digits of a part; more digits than fit saturate as well.
std::uint64_t leading_number(std::string_view part) {
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    // Each digit multiplies by ten and adds, both clamped, so twenty-five nines stop at the
    // maximum instead of wrapping.
    value = saturating_add(saturating_mul(value, 10), static_cast<std::uint64_t>(c - '0'));
  }
  return value;
}

// Splits at the first two dots only, so "1.2.3.4" has the patch part "3.4".
std::string_view next_part(std::string_view& rest, bool last) {
  // For the last part no dot is searched, so the whole remainder is taken.
  auto dot = last ? std::string_view::npos : rest.find('.');
  std::string_view part = rest.substr(0, dot);
  // Once rest is empty, the parts still to read are empty and count as 0.
  rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  return part;
}

}  // namespace

std::uint64_t version_code(std::string_view version_name) {
  std::string_view rest = version_name;
  std::uint64_t major = leading_number(next_part(rest, false));
  std::uint64_t minor = leading_number(next_part(rest, false));
  // For example "2.15.7-beta" gives 2 × 10000 + 15 × 100 + 7 = 21507; "-beta" follows the leading
  // digits and is ignored.
  std::uint64_t patch = leading_number(next_part(rest, true));
  return saturating_add(saturating_add(saturating_mul(major, 10000), saturating_mul(minor, 100)),
                        patch);
}

std::vector<std::string> request_headers(const ClientIdentity& identity, std::string_view token,
                                         bool has_body) {
  std::vector<std::string> headers = {
      "Accept: application/json",
      "X-App-Version-Name: " + identity.version_name,
      "X-App-Version-Code: " + std::to_string(version_code(identity.version_name)),
      "X-App-Channel: official",
      "X-App-Platform: " + identity.platform,
  };
  if (!token.empty()) headers.push_back("Authorization: Bearer " + std::string(token));
  if (has_body) headers.emplace_back("Content-Type: application/json");
  return headers;
}

}  // namespace velmora
