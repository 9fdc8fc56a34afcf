/*
 * Tests for the sync rules that turn stored or uploaded time values into milliseconds, place a
 * resume cursor, and issue the next stamp. time_in_ms is lenient, turning anything unreadable into
 * 0. upload_time_in_ms is strict, refusing anything but a non-negative number that fits.
 * resume_cursor and next_stamp are checked with fixed clock values traced case by case.
 */
#include "sync_rules.hpp"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

// `value` goes to time_in_ms, and `ms` is the expected result. PrintTo shows only the name so
// failures stay readable.
struct TimeCase {
  const char* name;
  Json value;
  std::int64_t ms;
  friend void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.name; }
};

class TimeInMsTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeInMsTest, ReadsStoredTimesAsClientsDo) {
  EXPECT_EQ(time_in_ms(GetParam().value), GetParam().ms) << GetParam().value.dump();
}

// Seconds scale to milliseconds: 1'700'000'000 becomes 1'700'000'000'000. Numeric text is read,
// and fractions are truncated. Null, empty text, date text, negatives, arrays and 1e300 all read
// as 0.
INSTANTIATE_TEST_SUITE_P(
    Values, TimeInMsTest,
    ::testing::Values(TimeCase{"milliseconds", 1'700'000'000'000, 1'700'000'000'000},
                      TimeCase{"seconds", 1'700'000'000, 1'700'000'000'000},
                      TimeCase{"numeric_text", "1700000000123", 1'700'000'000'123},
                      TimeCase{"fraction", 1'700'000'000'000.9, 1'700'000'000'000},
                      TimeCase{"null", nullptr, 0}, TimeCase{"empty_text", "", 0},
                      TimeCase{"date_text", "2024-01-01", 0}, TimeCase{"negative", -5, 0},
                      TimeCase{"array", Json::array(), 0}, TimeCase{"huge", 1e300, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty `ms` means the upload time is refused.
struct UploadTimeCase {
  const char* name;
  Json value;
  std::optional<std::int64_t> ms;
  friend void PrintTo(const UploadTimeCase& c, std::ostream* out) { *out << c.name; }
};

class UploadTimeTest : public ::testing::TestWithParam<UploadTimeCase> {};

TEST_P(UploadTimeTest, AcceptsOnlyNonNegativeNumbersThatFit) {
  EXPECT_EQ(upload_time_in_ms(GetParam().value), GetParam().ms) << GetParam().value.dump();
}

// Unlike time_in_ms, numeric text and null are refused here rather than read. 9.5e18 is refused
// because it lies just above the int64 maximum of about 9.22e18. An unsigned JSON integer is still
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, UploadTimeTest,
    ::testing::Values(UploadTimeCase{"milliseconds", 1'700'000'000'000, 1'700'000'000'000},
                      UploadTimeCase{"seconds", 1'700'000'000, 1'700'000'000'000},
                      UploadTimeCase{"fraction", 1'700'000'000'000.9, 1'700'000'000'000},
                      UploadTimeCase{"zero", 0, 0},
                      UploadTimeCase{"unsigned", Json(17'000'000'000'000u), 17'000'000'000'000},
                      UploadTimeCase{"negative", -1, std::nullopt},
                      UploadTimeCase{"negative_fraction", -0.5, std::nullopt},
                      UploadTimeCase{"iso_date", "2025-06-15T08:00:00Z", std::nullopt},
                      UploadTimeCase{"numeric_text", "1700000000123", std::nullopt},
                      UploadTimeCase{"null", nullptr, std::nullopt},
                      UploadTimeCase{"true", true, std::nullopt},
                      UploadTimeCase{"object", Json::object(), std::nullopt},
                      UploadTimeCase{"too_large", 9.5e18, std::nullopt},
                      UploadTimeCase{"huge", 1e300, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResumeCursor, TrailsTheClockSoConcurrentChangesAreSentAgainNotSkipped) {
  // Calls pass the latest stored stamp, the client's cursor, the current time and the overlap. For
  // example, 999'000 lies within 60'000 of kNow, so the cursor trails to 1'000'000 − 60'000 =
  // 940'000.
  constexpr std::int64_t kNow = 1'000'000;
  // Quiet account: the exact latest stamp.
  EXPECT_EQ(resume_cursor(900'000, 0, kNow, 60'000), 900'000);
  // Changes within the overlap: trail the clock.
  EXPECT_EQ(resume_cursor(999'000, 0, kNow, 60'000), 940'000);
  // Never behind the client's own cursor when that is still covered by the latest stamp...
  EXPECT_EQ(resume_cursor(999'000, 990'000, kNow, 60'000), 990'000);
  // ...but never ahead of what the store has, so a cursor from the future comes back down.
  EXPECT_EQ(resume_cursor(500'000, 2'000'000, kNow, 60'000), 500'000);
  // Without overlap: exact.
  EXPECT_EQ(resume_cursor(999'000, 0, kNow, 0), 999'000);
  // An account with nothing stored stays at 0 instead of trailing the clock.
  EXPECT_EQ(resume_cursor(0, 0, kNow, 60'000), 0);
}

// next_stamp returns the clock time when it is past the last stamp, and otherwise last plus one.
// With a clock of 1000: last 0 gives 1000, last 1000 gives 1001, and last 5000 gives 5001.
TEST(NextStamp, IsStrictlyAfterTheLastAndFollowsTheClock) {
  EXPECT_EQ(next_stamp(0, 1000), 1000);
  EXPECT_EQ(next_stamp(1000, 1000), 1001);
  EXPECT_EQ(next_stamp(5000, 1000), 5001);
}

}  // namespace
}  // namespace velmora::server
