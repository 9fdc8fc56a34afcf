// The sync API over real HTTP: per-domain cycles with cursors, the last-writer rule, user
// isolation, and what refused requests leave behind.

#include <gtest/gtest.h>

#include "server_fixture.hpp"

namespace velmora::server {
namespace {

using testing::Json;
using testing::kStart;
using testing::Reply;
using testing::RunningServer;

// Builds a record with the given id, name and change time, plus a field_from_mobile array the
// server has no use for, so tests can check that records are stored and returned whole; name
// defaults to "x".
Json record(const std::string& id, std::int64_t updated_at, const std::string& name = "x") {
  return {{"id", id}, {"name", name}, {"updated_at", updated_at}, {"field_from_mobile", {1, 2}}};
}

// Collects the ids in collection order, so comparing two results checks order as well as content;
// a record without an id makes at() throw, which fails the calling test.
std::vector<std::string> ids(const Json& collection) {
  std::vector<std::string> out;
  for (const Json& r : collection) out.push_back(r.at("id"));
  return out;
}

// One domain under test: its download path, its upload path and the collections its download must
// list; PrintTo makes gtest print only the domain name for a failing case.
struct DomainCase {
  const char* domain;
  const char* download;
  const char* upload;
  std::vector<std::string> collections;
  friend void PrintTo(const DomainCase& c, std::ostream* out) { *out << c.domain; }
};

// GoogleTest builds a new fixture for each test, so every domain case runs against its own
// RunningServer with no records left by another case.
class DomainCycleTest : public ::testing::TestWithParam<DomainCase> {
 protected:
  RunningServer server_;
};

// One record per collection goes up, a full download returns each of them, a download from the
// returned cursor is empty, and after one more upload the same cursor yields only that new record.
TEST_P(DomainCycleTest, UploadThenDownloadEverythingThenOnlyWhatChangedAfterTheCursor) {
  const DomainCase& c = GetParam();
  const std::string token = server_.sign_in("a@example.com");

  Json body = Json::object();
  for (const auto& collection : c.collections) {
    body[collection] = {record(collection + "-1", kStart)};
  }
  const Reply uploaded = server_.post(c.upload, body, token);
  ASSERT_EQ(uploaded.status, 200) << uploaded.body;
  EXPECT_EQ(uploaded.json.at("data").at("stored"), c.collections.size());

  // Moves the test clock 1000 ms between the upload and the full download, so the two do not share
  // one clock reading.
  server_.clock().advance(1000);
  const Reply full = server_.get(c.download, token);
  ASSERT_EQ(full.status, 200) << full.body;
  const Json& data = full.json.at("data");
  for (const auto& collection : c.collections) {
    ASSERT_EQ(ids(data.at(collection)), std::vector<std::string>{collection + "-1"});
    // Stored whole: fields this service knows nothing about come back unchanged.
    EXPECT_EQ(data.at(collection)[0].at("field_from_mobile"), Json({1, 2}));
  }
  // Only the combined "sync" download carries sync_time; for every other domain contains() must be
  // false, which the boolean comparison checks.
  EXPECT_EQ(data.contains("sync_time"), std::string(c.domain) == "sync");
  // The cursor must be an integer because dump() is used as its query text; an integer such as
  // 1234 dumps as "1234".
  const Json cursor = data.at("last_sync_timestamp");
  ASSERT_TRUE(cursor.is_number_integer());

  // Every collection must still be listed, just empty, when nothing changed after the cursor.
  const Reply nothing_new =
      server_.get(std::string(c.download) + "?last_sync_time=" + cursor.dump(), token);
  for (const auto& collection : c.collections) {
    EXPECT_TRUE(nothing_new.json.at("data").at(collection).empty()) << collection;
  }

  // Only the first collection gets a second record; the download from the old cursor must return
  // exactly that record and a cursor larger than the old one.
  const std::string first = c.collections.front();
  server_.post(c.upload, Json{{first, {record(first + "-2", kStart + 5)}}}, token);
  const Reply changed =
      server_.get(std::string(c.download) + "?last_sync_time=" + cursor.dump(), token);
  EXPECT_EQ(ids(changed.json.at("data").at(first)), std::vector<std::string>{first + "-2"});
  EXPECT_GT(changed.json.at("data").at("last_sync_timestamp").get<std::int64_t>(),
            cursor.get<std::int64_t>());
}

INSTANTIATE_TEST_SUITE_P(
    Domains, DomainCycleTest,
    ::testing::Values(
        DomainCase{"sync",
                   "/api/sync/download",
                   "/api/sync/upload",
                   {"focus_items", "focus_sessions", "focus_point_records", "event_records",
                    "task_lists", "task_items", "todos", "todo_groups", "todo_execution_records"}},
        DomainCase{
            "task", "/api/task/sync-download", "/api/sync/upload", {"task_lists", "task_items"}},
        DomainCase{"todo",
                   "/api/todo/sync-download",
                   "/api/sync/upload",
                   {"todos", "todo_groups", "todo_execution_records"}},
        DomainCase{"goal",
                   "/api/goal/sync-download",
                   "/api/goal/sync-upload",
                   {"goals", "plan_groups", "plans", "plan_completion_records"}},
        DomainCase{"water",
                   "/api/water/sync-download",
                   "/api/water/sync-upload",
                   {"water_goals", "water_records"}},
        DomainCase{"weight",
                   "/api/weight/sync-download",
                   "/api/weight/sync-upload",
                   {"weight_goals", "weight_records"}},
        DomainCase{"countdown",
                   "/api/countdown/sync-download",
                   "/api/countdown/sync-upload",
                   {"countdowns"}}),
    [](const auto& info) { return std::string(info.param.domain); });

class SyncHttpTest : public ::testing::Test {
 protected:
  // The query is appended as it stands, so it must start with "?" or be empty; EXPECT_EQ lets the
  // test go on after a bad status, and at("data") then throws if the reply has no data.
  Json download(const std::string& token, const std::string& query = "") {
    const Reply reply = server_.get("/api/todo/sync-download" + query, token);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json.at("data");
  }
  RunningServer server_;
};

// The newer copy (kStart + 2000) is stored first, then an older one (kStart + 1000) is replayed:
// the request still succeeds, the record is counted as stale, and the stored name stays "newer".
TEST_F(SyncHttpTest, AnOldOutboxReplayDoesNotOverwriteANewerRecord) {
  const std::string token = server_.sign_in("a@example.com");
  server_.post("/api/sync/upload", Json{{"todos", {record("t", kStart + 2000, "newer")}}}, token);
  const Reply replay = server_.post("/api/sync/upload",
                                    Json{{"todos", {record("t", kStart + 1000, "older")}}}, token);
  EXPECT_EQ(replay.status, 200);
  EXPECT_EQ(replay.json.at("data").at("stale"), 1);
  EXPECT_EQ(download(token).at("todos")[0].at("name"), "newer");
}

TEST_F(SyncHttpTest, ARecordWithoutAUsableTimeNeverReplacesAStoredCopy) {
  const std::string token = server_.sign_in("a@example.com");
  server_.post("/api/sync/upload", Json{{"todos", {record("t", kStart, "stored")}}}, token);
  // Each value is a time of the wrong type or range; the record's name is the case name, so a
  // value that was wrongly accepted would show up in the later download.
  const std::vector<std::pair<const char*, Json>> careless = {
      {"iso_date", "2025-06-15T08:00:00Z"},
      {"numeric_text", std::to_string(kStart + 1)},
      {"null", nullptr},
      {"true", true},
      {"negative", -1},
      {"object", Json::object()}};
  for (const auto& [name, updated_at] : careless) {
    SCOPED_TRACE(name);
    const Json body = {{"todos", {{{"id", "t"}, {"name", name}, {"updated_at", updated_at}}}}};
    const Reply reply = server_.post("/api/sync/upload", body, token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    // The whole data member is compared, so a careless record must count only as skipped and never
    // as stale.
    EXPECT_EQ(reply.json.at("data"), (Json{{"stored", 0}, {"stale", 0}, {"skipped", 1}}));
  }
  // A record with no updated_at at all is skipped the same way.
  const Reply missing = server_.post("/api/sync/upload",
                                     Json{{"todos", {{{"id", "t"}, {"name", "missing"}}}}}, token);
  EXPECT_EQ(missing.json.at("data").at("skipped"), 1);
  EXPECT_EQ(download(token).at("todos")[0].at("name"), "stored");
  // A record sent with a time still replaces it.
  server_.post("/api/sync/upload", Json{{"todos", {record("t", kStart + 1, "newer")}}}, token);
  // The stored copy (kStart) was still writable, so the skips above were not caused by the record
  // being locked.
  EXPECT_EQ(download(token).at("todos")[0].at("name"), "newer");
}

// Both users send the same id, and the second user's time of 1 is far older than the first user's;
// if records were shared between users, the last-writer rule would make the second upload stale,
// yet each user reads back their own name and a third user sees nothing.
TEST_F(SyncHttpTest, ATokenReadsAndWritesOnlyItsOwnUsersRecords) {
  const std::string alice = server_.sign_in("alice@example.com");
  const std::string bob = server_.sign_in("bob@example.com");
  server_.post("/api/sync/upload", Json{{"todos", {record("shared-id", kStart, "alice")}}}, alice);
  server_.post("/api/sync/upload", Json{{"todos", {record("shared-id", 1, "bob")}}}, bob);
  EXPECT_EQ(download(alice).at("todos")[0].at("name"), "alice");
  EXPECT_EQ(download(bob).at("todos")[0].at("name"), "bob");
  const std::string carol = server_.sign_in("carol@example.com");
  EXPECT_TRUE(download(carol).at("todos").empty());
}

TEST_F(SyncHttpTest, RecordsThatCannotBeStoredAreSkippedAndTheRestIsWritten) {
  const std::string token = server_.sign_in("a@example.com");
  // Only "good" is usable; the other 8 records (a number, a string, an object without id, a
  // numeric id, an empty id, a 300-character id, an id holding a NUL and one holding a tab) are
  // each skipped. The length 6 keeps the NUL, which the const char* constructor would drop. An
  // empty known collection adds nothing, and an unknown key with a string value neither counts nor
  // refuses the upload.
  const Json body = {{"todos",
                      {record("good", kStart), 42, "text", Json::object(), Json{{"id", 7}},
                       Json{{"id", ""}}, Json{{"id", std::string(300, 'x')}},
                       record(std::string("bad\0id", 6), kStart), record("tab\tid", kStart)}},
                     {"focus_items", Json::array()},
                     {"not_a_collection", "ignored"}};
  const Reply reply = server_.post("/api/sync/upload", body, token);
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json.at("data").at("stored"), 1);
  EXPECT_EQ(reply.json.at("data").at("skipped"), 8);
  EXPECT_EQ(ids(download(token).at("todos")), std::vector<std::string>{"good"});
}

// The cases run in order on one server and all touch record "r", so each expected text depends on
// what the case before left stored.
TEST_F(SyncHttpTest, ARepeatedNameCountsWithItsLastValueInThePlaceItFirstHad) {
  const std::string token = server_.sign_in("a@example.com");
  const std::string start = std::to_string(kStart);
  struct Case {
    const char* name;
    std::string body;
    int stored;
    std::string kept;  // the record text a download then holds
  };
  const Case cases[] = {
      {"time_given_again",
       R"({"todos":[{"id":"r","name":"first","updated_at":"x","name":"last","updated_at":)" +
           start + "}]}",
       1, R"({"id":"r","name":"last","updated_at":)" + start + "}"},
      // The earlier, usable time does not count: the record is skipped and nothing changes.
      {"time_taken_back",
       R"({"todos":[{"id":"r","updated_at":)" + std::to_string(kStart + 9) +
           R"(,"name":"late","updated_at":null}]})",
       0, R"({"id":"r","name":"last","updated_at":)" + start + "}"},
      {"collection_given_again",
       R"({"todos":[{"id":"r","updated_at":1}],"goals":[],"todos":[{"id":"r","name":"second",)"
       R"("updated_at":)" +
           std::to_string(kStart + 1) + "}]}",
       1, R"({"id":"r","name":"second","updated_at":)" + std::to_string(kStart + 1) + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = server_.post("/api/sync/upload", c.body, token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json.at("data").at("stored"), c.stored);
    // Each body carries exactly one record that counts, so skipped must be 1 - stored.
    EXPECT_EQ(reply.json.at("data").at("skipped"), 1 - c.stored);
    EXPECT_EQ(reply.json.at("data").at("stale"), 0);
    const Reply answer = server_.get("/api/todo/sync-download", token);
    // A substring search on the raw body also checks that the download writes members as id, name,
    // updated_at in compact form.
    EXPECT_NE(answer.body.find(c.kept), std::string::npos) << answer.body;
  }
}

TEST_F(SyncHttpTest, ABodyLabelledAsAFormIsStillReadAsJson) {
  // Some HTTP clients label a posted body as a form unless told otherwise.
  const std::string token = server_.sign_in("a@example.com");
  Json todos = Json::array();
  // 200 records are needed so that the body is larger than 8192 bytes; the assertion below keeps
  // the test meaningful if record() gets shorter.
  for (int i = 0; i < 200; ++i) todos.push_back(record("t" + std::to_string(i), kStart));
  const std::string body = Json{{"todos", todos}}.dump();
  ASSERT_GT(body.size(), 8192u);  // the form limit of cpp-httplib
  // Calls the client directly, because the fixture's post helper does not take a content type.
  auto reply = server_.client().Post("/api/sync/upload", {{"Authorization", "Bearer " + token}},
                                     body, "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200) << reply->body;
  EXPECT_EQ(download(token).at("todos").size(), 200u);
}

struct BadBody {
  const char* name;
  std::string body;
  friend void PrintTo(const BadBody& c, std::ostream* out) { *out << c.name; }
};

// Reuses SyncHttpTest's download helper to prove that nothing was written.
class MalformedUploadTest : public SyncHttpTest, public ::testing::WithParamInterface<BadBody> {};

TEST_P(MalformedUploadTest, IsRefusedWith400AndWritesNothing) {
  const std::string token = server_.sign_in("a@example.com");
  const Reply reply = server_.post("/api/sync/upload", GetParam().body, token);
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json.at("success"), false);
  EXPECT_FALSE(reply.json.at("message").get<std::string>().empty());
  EXPECT_TRUE(download(token).at("todos").empty());
}

// Malformed bodies: JSON with unclosed brackets, an empty body, a top-level array, a known
// collection given as an object or as null, and a record nested 200 arrays deep. Unlike the
// ignored unknown key in an earlier test, a known collection of the wrong type refuses the whole
// upload.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MalformedUploadTest,
    ::testing::Values(
        BadBody{"not_json", R"({"todos": [{"id": "a", "updated_at": 1})"}, BadBody{"empty", ""},
        BadBody{"array", R"([{"id": "a"}])"},
        // The good collection comes first: nothing of it may be written either.
        BadBody{"collection_not_array", R"({"todos": [{"id": "a"}], "todo_groups": {"id": "g"}})"},
        BadBody{"collection_null", R"({"todos": [{"id": "a"}], "goals": null})"},
        BadBody{"too_deep", R"({"todos": [{"id": "a", "x": )" + std::string(200, '[') +
                                std::string(200, ']') + "}]}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncHttpTest, CursorsAreCheckedAndPagesFollowEachOther) {
  const std::string token = server_.sign_in("a@example.com");
  Json todos = Json::array();
  for (int i = 0; i < 5; ++i) todos.push_back(record("t" + std::to_string(i), kStart));
  server_.post("/api/sync/upload", Json{{"todos", todos}}, token);

  // A non-numeric cursor, a negative cursor and a zero limit are each refused before any records
  // are read.
  EXPECT_EQ(server_.get("/api/todo/sync-download?last_sync_time=abc", token).status, 400);
  EXPECT_EQ(server_.get("/api/todo/sync-download?last_sync_time=-1", token).status, 400);
  EXPECT_EQ(server_.get("/api/todo/sync-download?limit=0", token).status, 400);
  // An empty cursor is no cursor.
  EXPECT_EQ(download(token, "?last_sync_time=").at("todos").size(), 5u);

  // With limit 2, the five records come back in pages of 2, 2 and 1, so has_more is true for pages
  // 0 and 1 only. Each page's last_sync_timestamp becomes the next cursor, and although all five
  // records were uploaded together with the same updated_at, the pages neither repeat nor drop any
  // of them.
  std::vector<std::string> seen;
  std::string query = "?limit=2";
  for (int page = 0; page < 3; ++page) {
    const Json data = download(token, query);
    for (const auto& id : ids(data.at("todos"))) seen.push_back(id);
    EXPECT_EQ(data.at("has_more"), page < 2);
    query = "?limit=2&last_sync_time=" + data.at("last_sync_timestamp").dump();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"t0", "t1", "t2", "t3", "t4"}));
  // The plain download carries no paging member (clients copy every member they get).
  EXPECT_FALSE(download(token).contains("has_more"));
}

TEST_F(SyncHttpTest, AnAnswerOfManyPiecesArrivesWhole) {
  const std::string token = server_.sign_in("a@example.com");
  // Well over one answer piece, with the two collections' records interleaved in change order.
  const std::string filler(300, 'x');
  Json todos = Json::array();
  Json groups = Json::array();
  for (int i = 0; i < 1500; ++i) {
    todos.push_back(record("t" + std::to_string(i), kStart, filler));
    groups.push_back(record("g" + std::to_string(i), kStart, filler));
  }
  server_.post("/api/sync/upload", Json{{"todos", todos}, {"todo_groups", groups}}, token);

  const Reply reply = server_.get("/api/todo/sync-download", token);
  ASSERT_EQ(reply.status, 200);
  // A Content-Length equal to the received size, plus a body that parses as an object, shows that
  // no piece was lost or repeated.
  EXPECT_EQ(reply.header("Content-Length"), std::to_string(reply.body.size()));
  ASSERT_TRUE(reply.json.is_object()) << reply.body.substr(0, 200);
  const Json& data = reply.json.at("data");
  // Each collection must come back complete and in upload order, even though the two collections
  // were interleaved.
  EXPECT_EQ(ids(data.at("todos")), ids(todos));
  EXPECT_EQ(ids(data.at("todo_groups")), ids(groups));
  EXPECT_TRUE(data.at("todo_execution_records").empty());
}

TEST(SyncOverlap, CursorsTrailRecentChangesSoTheyAreSentAgainRatherThanSkipped) {
  // This test builds its own server so that it can set a 60 000 ms overlap; it does not use the
  // shared fixture.
  RunningServer server([](Settings& s) { s.sync_overlap_ms = 60'000; });
  const std::string token = server.sign_in("a@example.com");
  server.post("/api/sync/upload", Json{{"todos", {record("t", kStart)}}}, token);
  const Json first = server.get("/api/todo/sync-download", token).json.at("data");
  const std::string again =
      "/api/todo/sync-download?last_sync_time=" + first.at("last_sync_timestamp").dump();
  // Within the overlap the recent change comes again...
  EXPECT_EQ(server.get(again, token).json.at("data").at("todos").size(), 1u);
  // ...and once the clock has moved past it, the cursor is exact.
  server.clock().advance(61'000);
  // After the clock moves 61 000 ms, past the 60 000 ms overlap, only the cursor from this
  // download is used; whether this download repeats the record is not checked.
  const Json later = server.get(again, token).json.at("data");
  const Json settled =
      server
          .get("/api/todo/sync-download?last_sync_time=" + later.at("last_sync_timestamp").dump(),
               token)
          .json.at("data");
  EXPECT_TRUE(settled.at("todos").empty());
}

// headers builds the request headers from a valid token, so a case can misuse a real token;
// advance_ms moves the clock before the request.
struct TokenCase {
  const char* name;
  std::function<httplib::Headers(const std::string& good_token)> headers;
  std::int64_t advance_ms;
  friend void PrintTo(const TokenCase& c, std::ostream* out) { *out << c.name; }
};

class TokenTest : public SyncHttpTest, public ::testing::WithParamInterface<TokenCase> {};

// Both a download and a goal upload are tried with the same headers, since either path could check
// the token on its own.
TEST_P(TokenTest, EverySyncCallWithoutAValidTokenIsRefusedWith401) {
  const std::string token = server_.sign_in("a@example.com");
  server_.clock().advance(GetParam().advance_ms);
  const httplib::Headers headers = GetParam().headers(token);
  // An empty token is passed together with explicit headers, so that only the case's headers are
  // sent.
  const Reply download = server_.get("/api/sync/download", "", headers);
  EXPECT_EQ(download.status, 401);
  EXPECT_EQ(download.json.at("success"), false);
  // The upload goes through the client directly so that the case's headers are sent unchanged.
  auto upload = server_.client().Post("/api/goal/sync-upload", headers,
                                      R"({"goals": [{"id": "g"}]})", "application/json");
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->status, 401);
}

// The cases are no header, an unknown bearer token, the valid token under the Basic scheme, and
// the valid token after 30 days. Those 30 days come to 2 592 000 000 ms, which is more than a
// 32-bit int holds, hence the LL literal.
INSTANTIATE_TEST_SUITE_P(
    Tokens, TokenTest,
    ::testing::Values(TokenCase{"missing", [](const std::string&) { return httplib::Headers{}; },
                                0},
                      TokenCase{"unknown",
                                [](const std::string&) {
                                  return httplib::Headers{{"Authorization", "Bearer not-a-token"}};
                                },
                                0},
                      TokenCase{"other_scheme",
                                [](const std::string& t) {
                                  return httplib::Headers{{"Authorization", "Basic " + t}};
                                },
                                0},
                      TokenCase{"expired",
                                [](const std::string& t) {
                                  return httplib::Headers{{"Authorization", "Bearer " + t}};
                                },
                                30LL * 24 * 3600 * 1000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::server
