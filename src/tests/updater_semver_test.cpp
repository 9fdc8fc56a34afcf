/*
 * Tests SemVer::parse and is_newer. It covers ordered pairs checked in both directions, equality
 * that ignores build metadata, parsing of every part, and a list of strings parse must reject. The
 * version helper records a failure for unparsable text and falls back to a default SemVer, so a
 * bad row still runs to its comparisons.
 */
#include <gtest/gtest.h>

#include "updater/semver.hpp"

namespace velmora::updater {
namespace {

SemVer version(const char* text) {
  auto parsed = SemVer::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(SemVer{});
}

// Each row: the first version orders strictly before the second.
class SemVerOrder : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

// Both directions are checked, so is_newer must be strict and not merely true for any two versions
// that differ.
TEST_P(SemVerOrder, LaterIsNewerAndNeverTheOtherWayRound) {
  const auto [older, newer] = GetParam();
  EXPECT_TRUE(is_newer(version(newer), version(older))) << newer << " > " << older;
  EXPECT_FALSE(is_newer(version(older), version(newer))) << older << " < " << newer;
}

INSTANTIATE_TEST_SUITE_P(
    Releases, SemVerOrder,
    ::testing::Values(std::pair{"1.17.0", "1.17.1"}, std::pair{"1.17.1", "1.18.0"},
                      std::pair{"1.18.0", "2.0.0"}, std::pair{"1.17.0", "2.0.0"},
                      // Numbers compare as numbers, not as text.
                      std::pair{"1.9.0", "1.10.0"}, std::pair{"1.17.9", "1.17.10"},
                      std::pair{"9.99.99", "10.0.0"}));

// These rows follow semantic versioning precedence. Numeric identifiers compare as numbers and
// rank below alphanumeric ones. A longer identifier list ranks higher when the shared identifiers
// match. A prerelease ranks below its release, yet 1.18.0-rc.1 is still newer than 1.17.0.
INSTANTIATE_TEST_SUITE_P(PreReleases, SemVerOrder,
                         ::testing::Values(std::pair{"1.0.0-alpha", "1.0.0-alpha.1"},
                                           std::pair{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
                                           std::pair{"1.0.0-alpha.beta", "1.0.0-beta"},
                                           std::pair{"1.0.0-beta", "1.0.0-beta.2"},
                                           std::pair{"1.0.0-beta.2", "1.0.0-beta.11"},
                                           std::pair{"1.0.0-beta.11", "1.0.0-rc.1"},
                                           std::pair{"1.0.0-rc.1", "1.0.0"},
                                           std::pair{"1.17.0", "1.18.0-rc.1"}));

TEST(SemVer, EqualVersionsAreNotNewerWhateverTheBuildMetadata) {
  EXPECT_FALSE(is_newer(version("1.17.0"), version("1.17.0")));
  EXPECT_FALSE(is_newer(version("1.17.0+build.7"), version("1.17.0")));
  EXPECT_FALSE(is_newer(version("1.17.0"), version("1.17.0+build.7")));
  // Build metadata is ignored by equality as well as by ordering.
  EXPECT_EQ(version("1.17.0+a"), version("1.17.0+b"));
}

TEST(SemVer, ReadsEveryPart) {
  SemVer parsed = version("12.3.45-rc.1+linux.7");
  EXPECT_EQ(parsed.major, 12u);
  EXPECT_EQ(parsed.minor, 3u);
  EXPECT_EQ(parsed.patch, 45u);
  // The prerelease splits on dots into separate identifiers, while build stays one unsplit string.
  EXPECT_EQ(parsed.prerelease, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(parsed.build, "linux.7");
}

class SemVerRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(SemVerRejects, NotASemanticVersion) { EXPECT_FALSE(SemVer::parse(GetParam())); }

// Rejected inputs are missing or extra components, leading zeros in numeric parts and numeric
// prerelease identifiers, an empty prerelease or build, empty identifiers, a leading v, a sign or
// spaces, an underscore, and a major number too large to hold.
INSTANTIATE_TEST_SUITE_P(Malformed, SemVerRejects,
                         ::testing::Values("", "1.17", "1.17.0.1", "01.2.3", "1.02.3", "1.2.3-",
                                           "1.2.3-01", "1.2.3-a..b", "1.2.3+", "v1.2.3", "1.2.x",
                                           " 1.2.3", "1.2.3 ", "1..3", "-1.2.3", "1.2.3-a_b",
                                           "99999999999999999999.0.0"));

}  // namespace
}  // namespace velmora::updater
