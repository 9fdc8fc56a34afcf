/*
 * Tests the per-user local store behind the storage commands, always through a CommandRegistry as
 * a page would use it. Each user has one JSON file holding a version, the snapshot data, an outbox
 * of queued mutations and an update time. The fixture gives every test a fresh root and feeds the
 * store its folder and clock through lambdas, so tests can set the time written to updatedAt.
 * Tests cover the exact on-disk text, file and folder permissions, strict parsing of existing
 * files, preservation of the file on any failure, and command-message errors.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/app_identity.hpp"
#include "command_registry.hpp"
#include "storage/local_store.hpp"

namespace velmora {
namespace {

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("velmora-storage-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left under this test's root by an earlier run, so a missing file really is
    // missing.
    std::filesystem::remove_all(root_);
    dir_ = root_ / "share" / kBundleIdentifier;
    // The registry must be filled before any call. The store reads dir_ and now_ lazily through
    // its lambdas, so later changes to now_ take effect.
    register_storage_commands(registry_, store_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // "sync-data-u1.json" is the file name the store gives user "u1".
  std::filesystem::path file(const std::string& name = "sync-data-u1.json") const { return dir_ / name; }

  std::string read(const std::filesystem::path& path) const {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
  }

  void write(const std::string& text, const std::string& name = "sync-data-u1.json") {
    std::filesystem::create_directories(dir_);
    std::ofstream(file(name), std::ios::binary) << text;
  }

  // Calls a command the way the page does, as message text; returns the result or
  // "ERROR:<message>".
  Json call(const std::string& command, const Json& input) {
    // Goes through dispatch_message rather than dispatch, so the text parsing on the page's path
    // is exercised too.
    return call_text(Json{{"cmd", command}, {"args", {{"input", input}}}}.dump());
  }
  Json call_text(const std::string& message) {
    Json result;
    registry_.dispatch_message(message, [&](CommandReply reply) {
      result = reply.ok ? reply.value : Json("ERROR:" + reply.error);
    });
    return result;
  }

  static Json user(const std::string& id = "u1") { return Json{{"userId", id}}; }
  static Json with(Json input, const char* key, Json value) {
    input[key] = std::move(value);
    return input;
  }

  std::filesystem::path root_;
  std::filesystem::path dir_;
  std::int64_t now_ = 1234;
  LocalStore store_{[this] { return dir_; }, [this] { return now_; }};
  CommandRegistry registry_;
};

// Loading a user with no file answers null data and an empty outbox.
TEST_F(StorageTest, MissingFileReadsAsEmptyWithoutCreatingIt) {
  EXPECT_EQ(call("storage_load_snapshot", user()), Json(nullptr));
  EXPECT_EQ(call("storage_load_outbox", user()), Json::array());
  EXPECT_FALSE(std::filesystem::exists(file()));
  // The folder itself is prepared before any command, owner-only.
  struct stat info {};
  ASSERT_EQ(::stat(dir_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Queued items keep their order. Saving a snapshot leaves the outbox intact, and clearing the
// outbox leaves the snapshot.
TEST_F(StorageTest, OutboxAndSnapshotNeverTouchEachOther) {
  for (const char* item : {"a", "b", "c"}) {
    EXPECT_EQ(call("storage_queue_mutation", with(user(), "item", item)), Json(nullptr));
  }
  EXPECT_EQ(call("storage_load_snapshot", user()), Json(nullptr));
  EXPECT_EQ(call("storage_load_outbox", user()), Json::parse(R"(["a","b","c"])"));

  Json document = Json::parse(R"({"todos":[{"id":"t1","zeta":1,"alpha":2}]})");
  call("storage_save_snapshot", with(user(), "data", document));
  EXPECT_EQ(call("storage_load_outbox", user()), Json::parse(R"(["a","b","c"])"));

  call("storage_clear_outbox", user());
  EXPECT_EQ(call("storage_load_outbox", user()), Json::array());
  EXPECT_EQ(call("storage_load_snapshot", user()).dump(), document.dump());
}

TEST_F(StorageTest, ClearCreatesTheFileWithNullData) {
  now_ = 99;
  call("storage_clear_outbox", user());
  // The layout has two-space indents, members in a fixed order, the clock value as updatedAt and
  // no trailing newline.
  EXPECT_EQ(read(file()), "{\n  \"version\": 1,\n  \"data\": null,\n  \"outbox\": [],\n  \"updatedAt\": 99\n}");
}

TEST_F(StorageTest, WritesTheExactLayoutOwnerOnly) {
  now_ = 1700000000123;
  call("storage_queue_mutation", with(user(), "item", Json::parse(R"({"id":"x","empty":{},"list":[]})")));
  call("storage_save_snapshot",
       with(user(), "data", Json::parse(R"({"b":[1,{"c":"用户\n  x"}],"a":{}})")));
  EXPECT_EQ(read(file()),
            "{\n"
            "  \"version\": 1,\n"
            "  \"data\": {\n"
            "    \"b\": [\n"
            "      1,\n"
            "      {\n"
            "        \"c\": \"用户\\n  x\"\n"
            "      }\n"
            "    ],\n"
            "    \"a\": {}\n"
            "  },\n"
            "  \"outbox\": [\n"
            "    {\n"
            "      \"id\": \"x\",\n"
            "      \"empty\": {},\n"
            "      \"list\": []\n"
            "    }\n"
            "  ],\n"
            "  \"updatedAt\": 1700000000123\n"
            "}");
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // The data file is readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(StorageTest, KeepsTheVersionItReadAndDropsExtraMembers) {
  write(R"({"extra": true, "version": 7, "data": null, "outbox": [], "updatedAt": 5})");
  call("storage_save_snapshot", with(user(), "data", 1));
  // The version read from the file, 7, is kept, the unknown "extra" member is dropped and
  // updatedAt is refreshed from the clock.
  EXPECT_EQ(read(file()), "{\n  \"version\": 7,\n  \"data\": 1,\n  \"outbox\": [],\n  \"updatedAt\": 1234\n}");
}

struct FileNameCase {
  std::string user_id;
  std::string file_name;
};

class StoreFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(StoreFileNameTest, SanitisesOneCodePointAtATime) {
  EXPECT_EQ(store_file_name(GetParam().user_id), GetParam().file_name);
}

// Each code point other than an ASCII letter, a digit, "-" or "_" becomes one "_". "用户1" gives two
// underscores, not six for its bytes, and "../../etc" gives six.
INSTANTIATE_TEST_SUITE_P(Ids, StoreFileNameTest,
                         ::testing::Values(FileNameCase{"uid:42", "sync-data-uid_42.json"},
                                           FileNameCase{"uid_42", "sync-data-uid_42.json"},
                                           FileNameCase{"用户1", "sync-data-__1.json"},
                                           FileNameCase{"", "sync-data-.json"},
                                           FileNameCase{"a.b@c d-E9", "sync-data-a_b_c_d-E9.json"},
                                           FileNameCase{"😀x", "sync-data-_x.json"},
                                           FileNameCase{"../../etc", "sync-data-______etc.json"}));

struct BrokenFileCase {
  const char* name;
  std::string content;
  std::string prefix;
};

class BrokenFileTest : public StorageTest, public ::testing::WithParamInterface<BrokenFileCase> {};

// Reads, writes and clearing alike must fail with the expected prefix, and the file must still
// hold exactly what was written.
TEST_P(BrokenFileTest, FailsEveryCommandAndKeepsTheFile) {
  write(GetParam().content);
  for (const char* command : {"storage_load_snapshot", "storage_load_outbox", "storage_clear_outbox"}) {
    Json result = call(command, user());
    ASSERT_TRUE(result.is_string()) << command;
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(result.get<std::string>().rfind("ERROR:" + GetParam().prefix, 0), 0u)
        << command << ": " << result;
  }
  Json saved = call("storage_save_snapshot", with(user(), "data", 1));
  EXPECT_EQ(saved.get<std::string>().rfind("ERROR:" + GetParam().prefix, 0), 0u) << saved;
  Json queued = call("storage_queue_mutation", with(user(), "item", 1));
  EXPECT_EQ(queued.get<std::string>().rfind("ERROR:" + GetParam().prefix, 0), 0u) << queued;
  EXPECT_EQ(read(file()), GetParam().content);
}

// The parse is strict: a member missing, duplicated or of the wrong type, trailing text, a version
// that is negative or reaches 4294967296, or a fractional updatedAt are all refused. Bytes that
// are not UTF-8 fail earlier, with the read prefix.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileTest,
    ::testing::Values(
        BrokenFileCase{"MissingOutbox", R"({"version":1,"data":null,"updatedAt":1})", "解析本地数据失败: "},
        BrokenFileCase{"MissingVersion", R"({"data":null,"outbox":[],"updatedAt":1})", "解析本地数据失败: "},
        BrokenFileCase{"DuplicateMember", R"({"version":1,"data":null,"data":{},"outbox":[],"updatedAt":1})",
                       "解析本地数据失败: "},
        BrokenFileCase{"SyntaxErrorInsideData",
                       R"({"version":1,"data":{"a":[1,]},"outbox":[],"updatedAt":1})",
                       "解析本地数据失败: "},
        BrokenFileCase{"TrailingText", R"({"version":1,"data":null,"outbox":[],"updatedAt":1} x)",
                       "解析本地数据失败: "},
        BrokenFileCase{"OutboxNotArray", R"({"version":1,"data":null,"outbox":{},"updatedAt":1})",
                       "解析本地数据失败: "},
        BrokenFileCase{"NegativeVersion", R"({"version":-1,"data":null,"outbox":[],"updatedAt":1})",
                       "解析本地数据失败: "},
        BrokenFileCase{"VersionTooLarge", R"({"version":4294967296,"data":null,"outbox":[],"updatedAt":1})",
                       "解析本地数据失败: "},
        BrokenFileCase{"FractionalUpdatedAt", R"({"version":1,"data":null,"outbox":[],"updatedAt":1.5})",
                       "解析本地数据失败: "},
        BrokenFileCase{"NotAnObject", "[]", "解析本地数据失败: "},
        BrokenFileCase{"Empty", "", "解析本地数据失败: "},
        BrokenFileCase{"NotUtf8", "{\"version\":1,\"data\":\"\xff\xfe\",\"outbox\":[],\"updatedAt\":1}",
                       "读取本地数据失败: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StorageTest, AcceptsWhiteSpaceAroundTheObjectAndRepeatedNestedKeys) {
  // White space around the object and a negative updatedAt are accepted.
  write(" \n{\"version\":1,\"data\":{\"a\":1},\"outbox\":[{\"k\":1}],\"updatedAt\":-5}\n\t ");
  EXPECT_EQ(call("storage_load_snapshot", user()), Json::parse(R"({"a":1})"));
  EXPECT_EQ(call("storage_load_outbox", user()), Json::parse(R"([{"k":1}])"));
}

TEST_F(StorageTest, DataDirectoryFailuresCarryTheirPrefix) {
  std::filesystem::create_directories(root_);
  std::ofstream(root_ / "blocker") << "a file where a folder should be";
  // A regular file stands where a folder is needed, so creating the data folder must fail.
  LocalStore blocked([this] { return root_ / "blocker" / kBundleIdentifier; }, [] { return 0; });
  CommandRegistry registry;
  register_storage_commands(registry, blocked);
  std::string error;
  registry.dispatch("storage_load_outbox", Json{{"input", user()}}, [&](CommandReply reply) { error = reply.error; });
  EXPECT_EQ(error.rfind("创建本地数据目录失败: ", 0), 0u) << error;
}

TEST_F(StorageTest, WriteFailureCarriesItsPrefixAndKeepsTheOldFile) {
  write(R"({"version":1,"data":"old","outbox":[],"updatedAt":1})");
  // Folder permissions do not stop root, so the refused write could not be produced.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Read and execute only: the file can still be read, but nothing new can be created in the
  // folder.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Json result = call("storage_save_snapshot", with(user(), "data", "new"));
  // Restored before any assertion, so the later load and TearDown's removal can work.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  EXPECT_EQ(result.get<std::string>().rfind("ERROR:写入本地数据失败: ", 0), 0u) << result;
  EXPECT_EQ(call("storage_load_snapshot", user()), Json("old"));
}

TEST_F(StorageTest, KeepsTheDocumentTextAsThePageWroteIt) {
  // Numbers keep their spelling and white space around values goes: the page's text is indented,
  // not rebuilt.
  EXPECT_EQ(call_text(R"({"cmd":"storage_save_snapshot","args":{"input":{"data": [1.50, -0, 2e+3,)"
                      R"( "\u00e9\ud83d\ude00"] ,"userId":"u1"}}})"),
            Json(nullptr));
  EXPECT_EQ(read(file()),
            "{\n  \"version\": 1,\n  \"data\": [\n    1.50,\n    -0,\n    2e+3,\n"
            "    \"\\u00e9\\ud83d\\ude00\"\n  ],\n  \"outbox\": [],\n  \"updatedAt\": 1234\n}");
  // Loading parses the stored text, so the escapes come back as the characters they encode.
  EXPECT_EQ(call("storage_load_snapshot", user())[3], Json("é😀"));
}

TEST_F(StorageTest, RefusesABrokenDocumentAndKeepsTheFile) {
  call("storage_save_snapshot", with(user(), "data", "old"));
  const std::string before = read(file());
  // Each text is invalid JSON as data, so the save is refused with the argument prefix and the
  // file stays byte for byte as before.
  for (const char* data : {R"({"a":1,})", R"("\ud800")", R"([1 2])", R"(01)", "\"\x01\"", "nul"}) {
    Json result = call_text(std::string(R"({"cmd":"storage_save_snapshot","args":{"input":{"userId":"u1","data":)") +
                            data + "}}}");
    EXPECT_EQ(result.get<std::string>().rfind("ERROR:命令参数无效: data 不是有效的 JSON", 0), 0u)
        << data << " -> " << result;
  }
  EXPECT_EQ(call_text(R"({"cmd":"storage_save_snapshot","args":{"input":{"userId":"u1"}}})"),
            Json("ERROR:命令参数无效: 缺少 data"));
  EXPECT_EQ(read(file()), before);
}

TEST_F(StorageTest, SaveKeepsAnOutboxWrittenByAnotherProcess) {
  call("storage_queue_mutation", with(user(), "item", "ours"));
  call("storage_save_snapshot", with(user(), "data", 1));
  // Another process replaces the file between two saves: its outbox must survive the next save.
  write(R"({"version": 3, "data": null, "outbox": ["theirs", "and more"], "updatedAt": 5})");
  // The save re-reads the file before writing, so the other process's outbox and version 3
  // survive.
  call("storage_save_snapshot", with(user(), "data", 2));
  EXPECT_EQ(call("storage_load_outbox", user()), Json::parse(R"(["theirs","and more"])"));
  EXPECT_EQ(read(file()).rfind("{\n  \"version\": 3,", 0), 0u);
}

TEST(CommandRegistryTest, ReportsMalformedPageMessages) {
  CommandRegistry registry;
  LocalStore store([] { return std::filesystem::temp_directory_path(); }, [] { return 0; });
  register_storage_commands(registry, store);
  register_app_info_command(registry);
  // Text that is empty, not JSON, not an object, missing "cmd", has a non-string "cmd" or is cut
  // off all get the single format error.
  for (const char* message :
       {"", "[]", "{", R"({"args":{}})", R"({"cmd":5})", R"({"cmd":"desktop_app_info",)",
        R"({"cmd":"storage_save_snapshot","args":{"input":{"data":"x}}})"}) {
    std::string error;
    registry.dispatch_message(message, [&](CommandReply reply) { error = reply.error; });
    EXPECT_EQ(error, "命令格式无效") << message;
  }
  Json info;
  // desktop_app_info still answers when "args" is not an object.
  registry.dispatch_message(R"({"cmd":"desktop_app_info","args":7})",
                            [&](CommandReply reply) { info = reply.value; });
  EXPECT_EQ(info["platform"], "linux");
}

TEST(CommandRegistryTest, ReportsUnknownCommandsAndBadArguments) {
  CommandRegistry registry;
  LocalStore store([] { return std::filesystem::temp_directory_path(); }, [] { return 0; });
  register_storage_commands(registry, store);
  register_app_info_command(registry);
  std::string error;
  registry.dispatch("storage_load", Json::object(), [&](CommandReply reply) { error = reply.error; });
  EXPECT_EQ(error, "未知命令: storage_load");
  registry.dispatch("storage_load_snapshot", Json{{"input", Json{{"userId", 5}}}},
                    [&](CommandReply reply) { error = reply.error; });
  EXPECT_EQ(error, "命令参数无效: userId 必须是字符串");
  Json info;
  registry.dispatch("desktop_app_info", Json::object(), [&](CommandReply reply) { info = reply.value; });
  // The app info is answered with these exact members in this order.
  EXPECT_EQ(info.dump(), R"({"version":"1.17.0","platform":"linux","arch":"x86_64"})");
}

}  // namespace
}  // namespace velmora
