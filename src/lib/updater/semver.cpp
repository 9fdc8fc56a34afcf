/*
 * Parses strict semantic versions and orders them by semantic-versioning precedence. parse strips
 * the build metadata after the first '+', then the pre-release after the first '-', then requires
 * exactly three numeric core parts. Ordering compares the core numbers, then the pre-release
 * identifiers, and ignores the build.
 */
#include "updater/semver.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velmora::updater {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool is_identifier_char(unsigned char c) { return std::isalnum(c) || c == '-'; }

std::optional<unsigned long long> parse_number(std::string_view text) {
  // Rejects leading zeros such as "01" but keeps "0"; from_chars fails on values past unsigned
  // long long, so an overflowing part also gives nullopt.
  if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts: "1..2" gives {"1", "", "2"}, and a trailing separator adds a final empty
// part, which the callers then reject.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool valid_identifiers(const std::vector<std::string_view>& identifiers, bool numeric_rules) {
  for (std::string_view identifier : identifiers) {
    if (identifier.empty()) return false;
    if (!std::all_of(identifier.begin(), identifier.end(), is_identifier_char)) return false;
    // Leading zeros are banned only for pre-release identifiers; build metadata such as "001"
    // stays valid.
    if (numeric_rules && all_digits(identifier) && identifier.size() > 1 &&
        identifier.front() == '0') {
      return false;
    }
  }
  return true;
}

// Pre-release precedence: numeric identifiers compare as numbers and sort before
// alphanumeric ones; a longer list wins when all shared identifiers are equal.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Comparing length first works because parse rejects leading zeros in pre-release numbers. For
    // example, "9" against "10" is 1 character against 2, so "9" is less.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
  SemVer version;
  if (size_t plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    if (!valid_identifiers(split(build, '.'), false)) return std::nullopt;
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  if (size_t dash = text.find('-'); dash != std::string_view::npos) {
    auto identifiers = split(text.substr(dash + 1), '.');
    if (!valid_identifiers(identifiers, true)) return std::nullopt;
    for (std::string_view identifier : identifiers) version.prerelease.emplace_back(identifier);
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = parse_number(core[0]);
  auto minor = parse_number(core[1]);
  auto patch = parse_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto order = major <=> other.major; order != 0) return order;
  if (auto order = minor <=> other.minor; order != 0) return order;
  if (auto order = patch <=> other.patch; order != 0) return order;
  // A release ranks above any of its pre-releases.
  if (prerelease.empty() || other.prerelease.empty()) {
    // bool ordering puts true above false, so with equal cores 1.0.0 (empty list) ranks above
    // 1.0.0-rc.1, and two empty lists compare equal.
    return prerelease.empty() <=> other.prerelease.empty();
  }
  const size_t shared = std::min(prerelease.size(), other.prerelease.size());
  for (size_t i = 0; i < shared; ++i) {
    if (auto order = compare_identifier(prerelease[i], other.prerelease[i]); order != 0) {
      return order;
    }
  }
  // For example, alpha against alpha.1: the shared identifier is equal, so the longer list ranks
  // higher.
  return prerelease.size() <=> other.prerelease.size();
}

// Build metadata is ignored, so 1.2.3+b is not newer than 1.2.3+a.
bool is_newer(const SemVer& candidate, const SemVer& current) { return candidate > current; }

}  // namespace velmora::updater
