/*
 * Runs the Updater end to end against a LocalServer that serves a JSON feed and a package signed
 * by the minisign tool. The program being replaced is a small shell script in a temporary folder.
 * Key pairs are made once per suite, while each test gets fresh routes, a feed listing the new
 * program under linux-x86_64, and a config whose template points at /feed. Tests call check for a
 * handle id, pass it to download_and_install, then compare file contents, permissions, folder
 * listing, events and package request count. Later tests cover the JSON shell operations, event
 * JSON, restarting and the build config.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>

#include "updater/install.hpp"
#include "updater/shell_api.hpp"
#include "updater/updater.hpp"
#include "updater_test_support.hpp"

namespace velmora::updater {
namespace {

using namespace velmora::updater::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The exact bytes expect_untouched compares against after every refused install.
constexpr const char* kOldProgram = "#!/bin/sh\necho 1.17.0\n";

// A release server (feed, package, signature) and an installed "program" in a temporary
// folder that the updater may replace.
class Install : public ::testing::Test {
 protected:
  // Key generation runs the external tool, so it happens once per suite. keys_ lives on the heap
  // so the folder is removed exactly in TearDownTestSuite.
  static void SetUpTestSuite() {
    keys_ = new TempDir();
    trusted_ = make_key(keys_->path(), "trusted");
    stranger_ = make_key(keys_->path(), "stranger");
  }
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }

  // The program starts at mode 0755, so the install tests can check that the replacement keeps the
  // original mode bits.
  void SetUp() override {
    write_file(program_, kOldProgram);
    fs::permissions(program_, fs::perms(0755));
    // The handler records the request target and headers for later checks. It serves whatever
    // feed_ holds at request time, so a test may edit feed_ after SetUp and before calling check.
    server_.routes().Get("/feed",
                         [this](const httplib::Request& request, httplib::Response& response) {
                           feed_query_ = request.target;
                           feed_headers_ = request.headers;
                           response.set_content(feed_.dump(), "application/json");
                         });
    // package_requests_ is atomic because handlers run on the server thread while the test thread
    // reads the count.
    server_.routes().Get("/pkg", [this](const httplib::Request&, httplib::Response& response) {
      ++package_requests_;
      response.set_content(served_package_, "application/octet-stream");
    });
    // By default every test starts with a package correctly signed by the key the config trusts.
    publish(trusted_, SignMode::Default);
  }

  // Signs the new program with `key` and lists it in the feed under this build's platform.
  void publish(const TestKey& key, SignMode mode) {
    // The counter gives each published package a new file name. sign writes a .minisig beside the
    // file, so a later publish never overwrites an earlier signature.
    fs::path file = keys_->path() / ("package-" + std::to_string(++published_));
    write_file(file, new_program_);
    // The served bytes are kept apart from the signed file, so a test can corrupt what the server
    // sends while the signature still matches the original.
    served_package_ = new_program_;
    // The windows entry points at a URL no route here serves. An install that succeeds therefore
    // shows the lookup chose the linux-x86_64 entry.
    feed_ = {{"version", "1.18.0"},
             {"notes", "修复了若干问题"},
             {"pub_date", "2026-03-01T08:00:00Z"},
             {"is_force_update", true},
             {"platforms",
              {{"windows-x86_64", {{"url", "http://127.0.0.1:9/never"}, {"signature", "x"}}},
               {"linux-x86_64",
                {{"url", server_.url("/pkg")}, {"signature", base64(sign(key, file, mode))}}}}}};
  }

  // The public key is given as the base64 of the whole .pub file, one of the forms the key parser
  // accepts.
  UpdaterConfig config() const {
    return {"1.17.0",
            "linux",
            "x86_64",
            server_.url("/feed?current_version_name={{current_version}}&platform={{target}}"
                        "&arch={{arch}}&client=desktop"),
            trusted_.file_base64,
            program_};
  }

  // Throws instead of asserting so it can be used inside expressions. Each call asks the feed
  // again and opens a new handle.
  UpdateHandle check(Updater& updater) {
    auto handle = updater.check(default_check_options(updater.config()));
    if (!handle) throw std::runtime_error("the feed offered no update");
    return *handle;
  }

  // Runs an install and returns its error text ("" on success).
  std::string install(Updater& updater, std::uint32_t handle) {
    return error_text([&] {
      updater.download_and_install(handle,
                                   [&](const DownloadEvent& event) { events_.push_back(event); });
    });
  }

  // The installed program and its folder exactly as before.
  void expect_untouched() {
    // ElementsAre with a single name also proves that no temporary or leftover file remains beside
    // the program.
    EXPECT_EQ(read_file(program_), kOldProgram);
    EXPECT_THAT(folder_entries(folder_.path()), ElementsAre("velmora-desk"));
  }

  static inline TempDir* keys_ = nullptr;
  static inline TestKey trusted_;
  static inline TestKey stranger_;
  // The counter is static, so package file names stay distinct across all tests sharing the
  // suite's key folder.
  static inline int published_ = 0;

  TempDir folder_;
  // Members are initialized in declaration order, so folder_ must be declared first for this path
  // to be formed from an existing folder.
  const fs::path program_ = folder_ / "velmora-desk";
  // The filler makes the package large enough that the tests expect at least three download
  // events.
  const std::string new_program_ = "#!/bin/sh\necho 1.18.0\n" + package_bytes(150'000);
  LocalServer server_;
  Json feed_;
  std::string served_package_;
  std::string feed_query_;
  httplib::Headers feed_headers_;
  std::atomic<int> package_requests_ = 0;
  std::vector<DownloadEvent> events_;
};

TEST_F(Install, CheckAsksTheFeedForThisBuildAndOpensAHandle) {
  Updater updater(config());
  UpdateHandle handle = check(updater);
  // Each placeholder in the configured template was filled from the config's version, platform and
  // arch.
  EXPECT_EQ(feed_query_,
            "/feed?current_version_name=1.17.0&platform=linux&arch=x86_64&client=desktop");
  // The default check options add these three headers; official is the channel they send.
  EXPECT_EQ(feed_headers_.find("X-App-Channel")->second, "official");
  EXPECT_EQ(feed_headers_.find("X-App-Platform")->second, "linux");
  EXPECT_EQ(feed_headers_.find("X-App-Version-Name")->second, "1.17.0");
  EXPECT_EQ(handle.version, "1.18.0");
  EXPECT_EQ(handle.body, "修复了若干问题");
  EXPECT_EQ(handle.raw, feed_);
  // A second check on the same Updater returns a different id, so ids are not reused while earlier
  // handles are open.
  EXPECT_NE(check(updater).id, handle.id);
}

TEST_F(Install, ReplacesTheProgramWithTheVerifiedPackage) {
  Updater updater(config());
  ASSERT_EQ(install(updater, check(updater).id), "");
  EXPECT_EQ(read_file(program_), new_program_);
  EXPECT_EQ(fs::status(program_).permissions(), fs::perms(0755));
  EXPECT_THAT(folder_entries(folder_.path()), ElementsAre("velmora-desk"));
  // At least Started, one Progress and Finished. Started carries the package's full content
  // length.
  ASSERT_GE(events_.size(), 3u);
  EXPECT_EQ(events_.front().kind, DownloadEvent::Kind::Started);
  EXPECT_EQ(events_.front().content_length, new_program_.size());
  EXPECT_EQ(events_.back().kind, DownloadEvent::Kind::Finished);
}

// A signature made with the tool's legacy mode installs just like a prehashed one.
TEST_F(Install, LegacySignaturesInstallToo) {
  publish(trusted_, SignMode::Legacy);
  Updater updater(config());
  ASSERT_EQ(install(updater, check(updater).id), "");
  EXPECT_EQ(read_file(program_), new_program_);
}

// The mode bits are copied from the old program, not reset: 0750 stays 0750 after the replacement.
TEST_F(Install, KeepsThePermissionBitsOfTheProgram) {
  fs::permissions(program_, fs::perms(0750));
  Updater updater(config());
  ASSERT_EQ(install(updater, check(updater).id), "");
  EXPECT_EQ(fs::status(program_).permissions(), fs::perms(0750));
}

enum class Fault { FlippedByte, Truncated, OtherKey, NotFound };

struct FaultCase {
  const char* name;
  Fault fault;
  const char* error;
};
void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }

class InstallFault : public Install, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InstallFault, LeavesTheProgramAsItWas) {
  const FaultCase& row = GetParam();
  switch (row.fault) {
    case Fault::FlippedByte:
      // Changing a bit near the end leaves the length unchanged, so only signature verification
      // can reject the package.
      served_package_[served_package_.size() - 10] ^= 0x20;
      break;
    case Fault::Truncated:
      // A package one byte short fails the same verification step.
      served_package_.resize(served_package_.size() - 1);
      break;
    case Fault::OtherKey:
      // Republishing resets served_package_ and feed_ with a valid signature made by a key the
      // config does not trust.
      publish(stranger_, SignMode::Default);
      break;
    case Fault::NotFound:
      server_.routes().Get("/gone", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
      });
      // Only the URL changes and the signature stays valid, so the failure comes from the HTTP
      // status and its text names 404.
      feed_["platforms"]["linux-x86_64"]["url"] = server_.url("/gone");
      break;
  }
  Updater updater(config());
  EXPECT_THAT(install(updater, check(updater).id), HasSubstr(row.error));
  expect_untouched();
}

INSTANTIATE_TEST_SUITE_P(Packages, InstallFault,
                         ::testing::Values(FaultCase{"FlippedByte", Fault::FlippedByte,
                                                     "签名校验失败"},
                                           FaultCase{"Truncated", Fault::Truncated, "签名校验失败"},
                                           FaultCase{"OtherKey", Fault::OtherKey, "信任的密钥"},
                                           FaultCase{"NotFound", Fault::NotFound, "404"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty public key is refused before /pkg is requested, so the server counts no package
// request.
TEST_F(Install, WithoutABuildKeyNothingIsDownloaded) {
  UpdaterConfig settings = config();
  settings.public_key = "";
  Updater updater(settings);
  EXPECT_THAT(install(updater, check(updater).id), HasSubstr("未配置更新公钥"));
  EXPECT_EQ(package_requests_, 0);
  expect_untouched();
}

// The executable's existence is checked before anything is downloaded: there is no request and no
// event.
TEST_F(Install, MissingProgramFileIsRefusedBeforeTheDownload) {
  UpdaterConfig settings = config();
  settings.executable = folder_ / "elsewhere" / "velmora-desk";
  Updater updater(settings);
  EXPECT_THAT(install(updater, check(updater).id), HasSubstr("找不到程序文件"));
  EXPECT_EQ(package_requests_, 0);
  EXPECT_TRUE(events_.empty());
}

// Closing the same id twice raises no error. After that the id, like one that was never issued, is
// reported stale, and nothing is fetched.
TEST_F(Install, ClosedOrUnknownHandlesAreStale) {
  Updater updater(config());
  std::uint32_t handle = check(updater).id;
  updater.close(handle);
  updater.close(handle);
  EXPECT_THAT(install(updater, handle), HasSubstr("更新信息已失效"));
  EXPECT_THAT(install(updater, 4242), HasSubstr("更新信息已失效"));
  EXPECT_EQ(package_requests_, 0);
}

TEST_F(Install, NoUpdateWhenTheFeedHasNothingNewer) {
  feed_["version"] = "1.17.0";
  Updater updater(config());
  EXPECT_FALSE(updater.check(default_check_options(updater.config())));
}

// Root may write anywhere, so the refusal runs in a child process that gives up root for
// "nobody" first; an ordinary user gets a program and folder without write permission.
TEST_F(Install, RefusesAProgramTheUserCannotReplace) {
  Updater updater(config());
  const std::uint32_t handle = check(updater).id;
  // As the note above says, root passes checks on 0555 bits, so only a non-root run removes write
  // access.
  const bool root = ::geteuid() == 0;
  fs::permissions(folder_.path(), root ? fs::perms(0755) : fs::perms(0555));
  if (!root) fs::permissions(program_, fs::perms(0555));

  // The child cannot report through gtest, because its expectations and memory are not seen by the
  // parent, so it sends its error text through this pipe.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    // The child uses the updater and handle made before fork. setgid comes first because after
    // setuid the process could no longer change its group. Exit code 77 tells the parent the drop
    // failed.
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
    std::string error = install(updater, handle);
    // The write result is ignored. The _exit calls skip the destructors of the copied fixture,
    // such as TempDir, which would otherwise delete the folder the parent still uses.
    ssize_t ignored = ::write(pipe_ends[1], error.data(), error.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string error;
  char buffer[512];
  // Reads until end of file. This arrives once the child exits, and only because the parent closed
  // its own write end first.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    error.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Write access is restored before any ASSERT or skip, so teardown and expect_untouched can still
  // read and remove the folder.
  fs::permissions(folder_.path(), fs::perms(0700));
  fs::permissions(program_, fs::perms(0755));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root here";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Package requests from the child reach the parent's server thread, so the zero count below also
  // covers the child's attempt.
  EXPECT_THAT(error, HasSubstr("请通过系统的软件包管理器更新澜刻"));
  EXPECT_EQ(package_requests_, 0);
  expect_untouched();
}

// updater_check returns the offered release as JSON with version, body, date, raw and an rid, or
// null when nothing is newer.
TEST_F(Install, ShellOperationsSpeakJson) {
  Updater updater(config());
  Json offered = updater_check(updater, Json::object());
  ASSERT_TRUE(offered.is_object());
  EXPECT_EQ(offered["version"], "1.18.0");
  EXPECT_EQ(offered["body"], "修复了若干问题");
  EXPECT_EQ(offered["date"], "2026-03-01T08:00:00Z");
  EXPECT_EQ(offered["raw"], feed_);
  EXPECT_EQ(feed_headers_.find("X-App-Version-Name")->second, "1.17.0");

  // The page's own headers replace the defaults.
  updater_check(updater, {{"headers", {{"X-App-Channel", "beta"}}}, {"timeout", 30000}});
  // Page headers replace the default set instead of merging with it, so X-App-Platform is no
  // longer sent at all.
  EXPECT_EQ(feed_headers_.find("X-App-Channel")->second, "beta");
  EXPECT_EQ(feed_headers_.count("X-App-Platform"), 0u);

  std::vector<std::string> names;
  // Download events arrive as JSON carrying an event name, and a successful install returns null.
  EXPECT_TRUE(
      updater_download_and_install(updater, {{"rid", offered["rid"]}}, [&](const Json& event) {
        names.push_back(event["event"]);
      }).is_null());
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "Started");
  EXPECT_EQ(names[1], "Progress");
  EXPECT_EQ(names.back(), "Finished");
  EXPECT_EQ(read_file(program_), new_program_);
  EXPECT_TRUE(updater_close(updater, {{"rid", offered["rid"]}}).is_null());

  feed_["version"] = "1.0.0";
  // Null options behave like an empty object, and a feed version older than the current one yields
  // null.
  EXPECT_TRUE(updater_check(updater, nullptr).is_null());
  // A non-object, a negative rid, a string rid and a missing rid are all refused with the same
  // invalid-parameter message.
  for (const Json& bad : {Json("x"), Json{{"rid", -1}}, Json{{"rid", "1"}}, Json::object()}) {
    EXPECT_THAT(error_text([&] { updater_close(updater, bad); }), HasSubstr("更新参数无效"));
  }
}

// contentLength appears only when the length is known, and chunkLength only on Progress. The third
// DownloadEvent field is the chunk size.
TEST(DownloadEventJson, HasThePagesShape) {
  using Kind = DownloadEvent::Kind;
  EXPECT_EQ(download_event_json({Kind::Started, 1234, 0}),
            Json::parse(R"({"event":"Started","data":{"contentLength":1234}})"));
  EXPECT_EQ(download_event_json({Kind::Started, std::nullopt, 0}),
            Json::parse(R"({"event":"Started","data":{}})"));
  EXPECT_EQ(download_event_json({Kind::Progress, std::nullopt, 65536}),
            Json::parse(R"({"event":"Progress","data":{"chunkLength":65536}})"));
  EXPECT_EQ(download_event_json({Kind::Finished, std::nullopt, 0}),
            Json::parse(R"({"event":"Finished","data":{}})"));
}

// restart_process replaces the child's image. Here sh receives 7 as $0 and exits with 7. Reaching
// _exit(99) would mean the call returned or threw.
TEST(Restart, StartsTheProgramAgainWithItsArguments) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      restart_process({"/bin/sh", {"sh", "-c", "exit $0", "7"}});
    } catch (...) {
    }
    ::_exit(99);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// A program that cannot be started makes restart_process throw a CommandError with a fixed prefix
// instead of returning.
TEST(Restart, FailsWithAMessageWhenTheProgramIsGone) {
  EXPECT_THAT(error_text([] {
                restart_process({"/nonexistent/velmora-desk", {"velmora-desk"}});
              }),
              HasSubstr("重新启动失败: "));
}

// The image holds the canonical path of /proc/self/exe and the argument list, whose first element
// names the same file as the test binary.
TEST(Restart, CapturesThisProcessBeforeAnyUpdate) {
  ProcessImage image = capture_process_image();
  EXPECT_EQ(image.executable, fs::canonical("/proc/self/exe"));
  ASSERT_FALSE(image.arguments.empty());
  EXPECT_EQ(fs::path(image.arguments[0]).filename(), image.executable.filename());
}

}  // namespace
}  // namespace velmora::updater

namespace velmora::updater {
namespace {

// The environment may redirect the feed template, but a key set in VELMORA_UPDATE_PUBKEY is
// ignored. The template, key and platform linux otherwise come from the build. Both variables are
// unset at the end so later tests do not inherit them.
TEST(BuildConfig, FeedMayBeRedirectedButTheKeyOnlyComesFromTheBuild) {
  ::unsetenv("VELMORA_UPDATE_FEED");
  ::setenv("VELMORA_UPDATE_PUBKEY", "RWQattackerkey", 1);
  UpdaterConfig built = build_updater_config("/opt/velmora/velmora-desk");
  EXPECT_THAT(built.feed_url_template,
              ::testing::EndsWith("/api/app-update/deskhost?current_version_name="
                                  "{{current_version}}&platform={{target}}&arch={{arch}}"
                                  "&client=desktop"));
  EXPECT_NE(built.public_key, "RWQattackerkey");
  EXPECT_EQ(built.platform, "linux");
  EXPECT_EQ(built.executable, "/opt/velmora/velmora-desk");

  ::setenv("VELMORA_UPDATE_FEED", "http://127.0.0.1:1/feed?v={{current_version}}", 1);
  EXPECT_EQ(build_updater_config("/x").feed_url_template,
            "http://127.0.0.1:1/feed?v={{current_version}}");
  ::unsetenv("VELMORA_UPDATE_FEED");
  ::unsetenv("VELMORA_UPDATE_PUBKEY");
}

}  // namespace
}  // namespace velmora::updater
