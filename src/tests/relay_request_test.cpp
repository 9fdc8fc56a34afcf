/*
 * Tests the relay's request helpers with literal inputs: joining a base URL and an API path,
 * mapping method names, reading an ApiRequest from command arguments, turning version text into a
 * number, parsing http and https URLs into an origin, and choosing the service base. Only
 * resolve_service_base touches disk. It reads a config.json that the ServiceBase fixture writes
 * into a separate temporary folder for each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "relay/api_request.hpp"
#include "relay/client_headers.hpp"
#include "relay/http_url.hpp"
#include "relay/service_base.hpp"

namespace velmora {
namespace {

struct JoinCase {
  const char* base;
  const char* path;
  const char* url;
};

class JoinApiUrl : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinApiUrl, LeavesExactlyOneSlashBetweenBaseAndPath) {
  EXPECT_EQ(join_api_url(GetParam().base, GetParam().path), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinApiUrl,
    ::testing::Values(
        JoinCase{"http://h:1/", "/api/auth/refresh-token", "http://h:1/api/auth/refresh-token"},
        JoinCase{"http://h:1//", "//api/auth/refresh-token", "http://h:1/api/auth/refresh-token"},
        JoinCase{"http://h:1", "api/sync/download", "http://h:1/api/sync/download"},
        JoinCase{"http://h:1/v1/", "api/x?last_sync_time=2024-01-01T00%3A00%3A00Z",
                 "http://h:1/v1/api/x?last_sync_time=2024-01-01T00%3A00%3A00Z"},
        // Nothing is escaped on the way: a space stays a space (and the URL parser refuses it).
        JoinCase{"http://h:1/", "a b/", "http://h:1/a b/"},
        JoinCase{"http://h:1/", "", "http://h:1/"}));

// Matching is exact and case-sensitive. Lower or mixed case, unknown verbs, an empty name, a
// trailing space and "GET" itself all give kGet.
TEST(HttpMethodFromName, OnlyTheExactUpperCaseNamesLeaveGet) {
  EXPECT_EQ(http_method_from_name("POST"), HttpMethod::kPost);
  EXPECT_EQ(http_method_from_name("PUT"), HttpMethod::kPut);
  EXPECT_EQ(http_method_from_name("DELETE"), HttpMethod::kDelete);
  for (const char* name : {"GET", "", "post", "Post", "put", "delete", "PATCH", "HEAD", "POST "}) {
    EXPECT_EQ(http_method_from_name(name), HttpMethod::kGet) << name;
  }
}

TEST(ApiRequestFromArgs, ReadsEveryMember) {
  // The members sit under "input". The extra "unknown" member is ignored, not rejected.
  ApiRequest request = api_request_from_args(Json::parse(R"({"input": {
      "baseUrl": "http://h/", "path": "api/x", "method": "PUT", "token": "t",
      "body": {"a": 1}, "unknown": true}})"));
  EXPECT_EQ(request.base_url, "http://h/");
  EXPECT_EQ(request.path, "api/x");
  EXPECT_EQ(request.method, HttpMethod::kPut);
  EXPECT_EQ(request.token, "t");
  EXPECT_EQ(request.body, Json::parse(R"({"a": 1})"));
}

// A missing member and a JSON null read the same way: kGet, an empty token and no body.
TEST(ApiRequestFromArgs, AbsentAndNullOptionalMembersMeanNothingToSend) {
  for (const char* input : {R"({"baseUrl": "b", "path": "p"})",
                            R"({"baseUrl": "b", "path": "p", "method": null, "token": null,
                                "body": null})"}) {
    ApiRequest request = api_request_from_args(Json{{"input", Json::parse(input)}});
    EXPECT_EQ(request.method, HttpMethod::kGet) << input;
    EXPECT_EQ(request.token, "") << input;
    EXPECT_FALSE(request.body.has_value()) << input;
  }
  // An empty object is a body, unlike an absent one.
  ApiRequest with_empty =
      api_request_from_args(Json::parse(R"({"input": {"baseUrl": "b", "path": "p", "body": {}}})"));
  ASSERT_TRUE(with_empty.body.has_value());
  EXPECT_EQ(with_empty.body->dump(), "{}");
}

TEST(ApiRequestFromArgs, RejectsMissingOrMistypedMembers) {
  // Each case lacks "input", has a non-object input, omits baseUrl or path, or gives a member of
  // the wrong JSON type. Each must throw CommandError whose text starts with the shared
  // argument-error prefix.
  const char* cases[] = {
      R"({})",
      R"({"input": "http://h/"})",
      R"({"input": {"path": "p"}})",
      R"({"input": {"baseUrl": "b"}})",
      R"({"input": {"baseUrl": 1, "path": "p"}})",
      R"({"input": {"baseUrl": "b", "path": ["p"]}})",
      R"({"input": {"baseUrl": "b", "path": "p", "method": 1}})",
      R"({"input": {"baseUrl": "b", "path": "p", "token": false}})",
  };
  for (const char* args : cases) {
    try {
      api_request_from_args(Json::parse(args));
      ADD_FAILURE() << "accepted " << args;
    } catch (const CommandError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("命令参数无效: ")) << error.what();
    }
  }
}

// The code is major*10000 + minor*100 + patch, so "1.17.0" gives 10000 + 1700 + 0 = 11700. A
// missing or non-numeric part counts as 0, and text after the patch number, such as "-beta.4", is
// ignored.
TEST(VersionCode, CountsMajorMinorPatch) {
  EXPECT_EQ(version_code("1.17.0"), 11700u);
  EXPECT_EQ(version_code("1.2.3"), 10203u);
  EXPECT_EQ(version_code("1"), 10000u);
  EXPECT_EQ(version_code("1.x.3"), 10003u);
  EXPECT_EQ(version_code("2.0.1-beta.4"), 20001u);
  EXPECT_EQ(version_code(""), 0u);
}

// 1844674407370955*10000 + 16*100 + 15 is exactly the maximum, so one more would overflow. Any
// product or sum that would overflow yields the maximum instead; a minor of 184467440737095517
// already exceeds it when multiplied by 100.
TEST(VersionCode, SaturatesInsteadOfWrapping) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();  // 18446744073709551615
  EXPECT_EQ(version_code("1844674407370955.16.15"), kMax);          // exactly the largest value
  EXPECT_EQ(version_code("1844674407370955.16.16"), kMax);          // one more would wrap to 0
  EXPECT_EQ(version_code("1844674407370956.0.0"), kMax);
  EXPECT_EQ(version_code("0.184467440737095517.0"), kMax);
  EXPECT_EQ(version_code("99999999999999999999999.0.0"), kMax);
}

// The origin lower-cases scheme and host, fills in port 80 or 443 when none is given, drops the
// user and password, and keeps the brackets of an IPv6 host.
TEST(ParseHttpUrl, OriginIsCaseInsensitiveWithDefaultPorts) {
  EXPECT_EQ(parse_http_url("HTTP://Example.COM/x").origin,
            (UrlOrigin{"http", "example.com", "80"}));
  EXPECT_EQ(parse_http_url("https://example.com").origin,
            (UrlOrigin{"https", "example.com", "443"}));
  EXPECT_EQ(parse_http_url("http://u:p@[::1]:8080/a?b").origin,
            (UrlOrigin{"http", "[::1]", "8080"}));
}

// Against a base handle, a path or a relative name keeps the base origin. "//other:2" takes only
// the base's scheme, and an absolute URL replaces all three parts.
TEST(ParseHttpUrl, ResolvesReferencesAgainstABase) {
  HttpUrl base = parse_http_url("http://h:1/api/old?x=1");
  EXPECT_EQ(parse_http_url("/api/new", base.handle.get()).origin, base.origin);
  EXPECT_EQ(parse_http_url("new", base.handle.get()).origin, base.origin);
  EXPECT_EQ(parse_http_url("//other:2/x", base.handle.get()).origin,
            (UrlOrigin{"http", "other", "2"}));
  EXPECT_EQ(parse_http_url("https://h:1/x", base.handle.get()).origin,
            (UrlOrigin{"https", "h", "1"}));
}

// Schemes other than http and https, a relative reference with no base, a raw space, CR/LF and
// empty text must all throw UrlError.
TEST(ParseHttpUrl, RefusesOtherSchemesAndMalformedText) {
  for (const char* text : {"ftp://h/x", "file:///etc/passwd", "javascript:alert(1)", "h:80/x",
                           "/api/x", "http://h/a b", "http://h/a\r\nX: 1", ""}) {
    EXPECT_THROW(parse_http_url(text), UrlError) << text;
  }
}

// Names each folder from the process id and the test name, so concurrent runs and separate tests
// never share a config.json.
class ServiceBase : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora-relay-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write_config(const std::string& text) {
    std::ofstream(dir_ / "config.json", std::ios::binary) << text;
  }
  std::filesystem::path dir_;
};

// Precedence, traced: with neither an environment value nor a file, the built-in default is used.
// A file's apiBase is used after its spaces are trimmed. A blank environment value counts as
// absent, and a non-blank one wins unchanged, with no slash added.
TEST_F(ServiceBase, EnvironmentThenConfigFileThenBuildDefault) {
  EXPECT_EQ(resolve_service_base(nullptr, dir_), default_service_base());
  write_config(R"({"apiBase": " https://self.example/ "})");
  EXPECT_EQ(resolve_service_base(nullptr, dir_), "https://self.example/");
  EXPECT_EQ(resolve_service_base("  ", dir_), "https://self.example/");
  EXPECT_EQ(resolve_service_base("http://10.0.0.2:9000", dir_), "http://10.0.0.2:9000");
}

// Each text is unusable: empty, not JSON, a non-object top level, a non-string or blank apiBase,
// or no apiBase at all.
TEST_F(ServiceBase, UnusableConfigFilesFallBackToTheDefault) {
  for (const char* text : {"", "not json", R"(["https://x/"])", R"({"apiBase": 5})",
                           R"({"apiBase": "   "})", R"({"other": "https://x/"})"}) {
    write_config(text);
    EXPECT_EQ(resolve_service_base(nullptr, dir_), default_service_base()) << text;
  }
}

// The built-in default must itself be accepted by parse_http_url.
TEST(DefaultServiceBase, IsAnHttpUrl) { EXPECT_NO_THROW(parse_http_url(default_service_base())); }

}  // namespace
}  // namespace velmora
