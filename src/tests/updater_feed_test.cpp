/*
 * Checks two feed helpers: expand_feed_url, which fills a URL template and percent-encodes each
 * substituted value, and parse_feed_answer, which turns an HTTP status and body into an optional
 * release for version 1.17.0 on linux-x86_64, or throws a CommandError. A table of FeedCase rows
 * drives one parameterized test. Each row expects one of three outcomes: an error containing a
 * given fragment, no release, or a release with a given download URL. Two further tests check
 * which feed fields the returned release keeps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "updater/feed.hpp"

namespace velmora::updater {
namespace {

TEST(FeedUrl, FillsEveryPlaceholderEncoded) {
  // Each {{name}} placeholder is replaced wherever it appears; plain values such as 1.17.0 and
  // x86_64 come out unchanged because they hold no characters that need encoding.
  EXPECT_EQ(expand_feed_url("http://h/api/app-update/deskhost?current_version_name="
                            "{{current_version}}&platform={{target}}&arch={{arch}}&client=desktop",
                            "1.17.0", "linux", "x86_64"),
            "http://h/api/app-update/deskhost?current_version_name=1.17.0&platform=linux"
            "&arch=x86_64&client=desktop");
  // A value can never add query members of its own.
  EXPECT_EQ(
      expand_feed_url("u?v={{current_version}}&t={{target}}&a={{arch}}&v2={{current_version}}",
                      "1.0.0+a b&x=1", "lin/ux", "x86_64"),
      "u?v=1.0.0%2Ba%20b%26x%3D1&t=lin%2Fux&a=x86_64&v2=1.0.0%2Ba%20b%26x%3D1");
}

// Dereferenced without a check because 1.17.0 must parse. Every row's feed version is compared
// against this value.
const SemVer kCurrent = *SemVer::parse("1.17.0");
constexpr const char* kPlatform = "linux-x86_64";

// One row of the answer table. No row sets both url and error, and a row with both set to nullptr
// means the answer must yield no release.
struct FeedCase {
  const char* name;
  long status;
  const char* body;
  const char* url;    // expected download; nullptr when no update is expected
  const char* error;  // expected part of the error text; nullptr when none
};

// Lets gtest name a failing row by its name field instead of dumping the struct's bytes.
void PrintTo(const FeedCase& row, std::ostream* out) { *out << row.name; }

class FeedAnswer : public ::testing::TestWithParam<FeedCase> {};

TEST_P(FeedAnswer, ReadsOrRefuses) {
  const FeedCase& row = GetParam();
  // Error rows must throw CommandError; reaching FAIL means the parser accepted an answer it
  // should have refused.
  if (row.error) {
    try {
      parse_feed_answer(row.status, row.body, kCurrent, kPlatform);
      FAIL() << "expected an error";
    } catch (const CommandError& error) {
      // Every refusal shares the same fixed prefix, followed by the detail the row names, such as
      // the platform key or the status code.
      EXPECT_THAT(std::string(error.what()), ::testing::StartsWith("检查更新失败: "));
      EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr(row.error));
    }
    return;
  }
  auto release = parse_feed_answer(row.status, row.body, kCurrent, kPlatform);
  // A row with no url and no error covers a 204 answer and feed versions that are not newer than
  // kCurrent.
  if (!row.url) {
    EXPECT_FALSE(release);
    return;
  }
  // ASSERT stops the test before release is dereferenced when it is empty.
  ASSERT_TRUE(release);
  EXPECT_EQ(release->url, row.url);
}

// The rows show how the download URL is chosen. An entry under platforms that matches kPlatform
// wins. The top-level url is used only when that entry is absent. A platforms map without our key
// and without a top-level url is an error that names linux-x86_64.
INSTANTIATE_TEST_SUITE_P(
    Answers, FeedAnswer,
    ::testing::Values(
        FeedCase{"NoContentMeansNoUpdate", 204, "", nullptr, nullptr},
        FeedCase{"TopLevelDownload", 200,
                 R"({"version":"1.18.0","url":"https://d/pkg","signature":"c2ln"})",
                 "https://d/pkg", nullptr},
        FeedCase{"PlatformDownload", 200,
                 R"({"version":"1.18.0","platforms":{
                     "windows-x86_64":{"url":"https://d/win","signature":"c2ln"},
                     "linux-x86_64":{"url":"https://d/linux","signature":"c2ln"}}})",
                 "https://d/linux", nullptr},
        FeedCase{"PlatformsWithoutUsFallBackToTopLevel", 200,
                 R"({"version":"1.18.0","url":"https://d/any","signature":"c2ln",
                     "platforms":{"windows-x86_64":{"url":"https://d/win","signature":"c2ln"}}})",
                 "https://d/any", nullptr},
        FeedCase{"SameVersionIsNoUpdate", 200,
                 R"({"version":"1.17.0","url":"https://d/pkg","signature":"c2ln"})", nullptr,
                 nullptr},
        FeedCase{"OlderVersionIsNoUpdate", 200,
                 R"({"version":"1.16.9","url":"https://d/pkg","signature":"c2ln"})", nullptr,
                 nullptr},
        FeedCase{"MissingPlatform", 200,
                 R"({"version":"1.18.0","platforms":{
                     "windows-x86_64":{"url":"https://d/win","signature":"c2ln"}}})",
                 nullptr, "linux-x86_64"},
        FeedCase{"MalformedJson", 200, R"({"version":"1.18.0",)", nullptr, "JSON"},
        FeedCase{"NotAnObject", 200, R"(["1.18.0"])", nullptr, "JSON"},
        FeedCase{"NoVersion", 200, R"({"url":"https://d/pkg","signature":"c2ln"})", nullptr,
                 "JSON"},
        FeedCase{"VersionNotSemantic", 200,
                 R"({"version":"1.18","url":"https://d/pkg","signature":"c2ln"})", nullptr, "JSON"},
        FeedCase{"EmptySignature", 200,
                 R"({"version":"1.18.0","url":"https://d/pkg","signature":""})", nullptr, "JSON"},
        FeedCase{"DownloadNotOverHttp", 200,
                 R"({"version":"1.18.0","url":"file:///etc/passwd","signature":"c2ln"})", nullptr,
                 "JSON"},
        FeedCase{"ServerError", 500, "oops", nullptr, "500"}),
    [](const auto& info) { return std::string(info.param.name); });

// notes and pub_date are kept verbatim. raw equals the whole parsed body, including keys such as
// title and is_force_update that have no field of their own. A plain http download URL is accepted
// here as well.
TEST(FeedAnswer, KeepsNotesDateAndTheWholeObject) {
  const char* body =
      R"({"version":"1.18.0","notes":"修复若干问题","pub_date":"2026-03-01T08:00:00Z",
      "title":"澜刻 1.18","is_force_update":true,
      "platforms":{"linux-x86_64":{"url":"http://d/p","signature":"c2ln"}}})";
  auto release = parse_feed_answer(200, body, kCurrent, kPlatform);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, "1.18.0");
  EXPECT_EQ(release->notes, "修复若干问题");
  EXPECT_EQ(release->pub_date, "2026-03-01T08:00:00Z");
  EXPECT_EQ(release->signature, "c2ln");
  EXPECT_EQ(release->raw, Json::parse(body));
}

// A missing notes key gives an empty string, while a JSON null pub_date leaves that field unset.
TEST(FeedAnswer, NotesAndDateAreOptional) {
  auto release = parse_feed_answer(
      200, R"({"version":"2.0.0","url":"http://d/p","signature":"c2ln","pub_date":null})", kCurrent,
      kPlatform);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->notes, "");
  EXPECT_FALSE(release->pub_date);
}

}  // namespace
}  // namespace velmora::updater
