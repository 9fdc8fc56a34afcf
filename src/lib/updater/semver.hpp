#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::updater {

// A semantic version "major.minor.patch[-pre.release][+build]". Build metadata is kept for
// display but takes no part in ordering, so "1.2.3+a" and "1.2.3+b" are the same release.
struct SemVer {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::vector<std::string> prerelease;  // empty for a release
  std::string build;

  // nullopt for anything that is not a strict semantic version (leading zeros, empty parts,
  // a missing patch number, stray characters).
  static std::optional<SemVer> parse(std::string_view text);

  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

// True only when `candidate` orders strictly after `current`.
bool is_newer(const SemVer& candidate, const SemVer& current);

}  // namespace velmora::updater
