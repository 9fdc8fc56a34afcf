/*
 * Tests SqliteStore: per-user records with stamps, last-writer-wins on updated_at, cursor
 * downloads in pages, uploads from many threads, write-ahead log growth, secrets kept only as
 * hashes, and upgrade of older schema versions to version 3. The StoreTest fixture owns a temp
 * folder and a store in it. add_user signs in a new user, and download copies each record the
 * store hands to its callback. Stamps act as download cursors: a download after a stamp yields
 * only records with larger stamps, in stamp order. Layout tests build old databases by hand, set
 * user_version, and then open them with the store.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "secrets.hpp"
#include "server_fixture.hpp"
#include "sqlite.hpp"
#include "sqlite_store.hpp"

namespace velmora::server {
namespace {

using testing::kStart;
using testing::TempDir;

// updated_at is written into the body only when nonzero, so 0 stands for an undated record; the
// same value also goes into the IncomingRecord itself.
IncomingRecord record(const std::string& collection, const std::string& id, std::int64_t updated_at,
                      const std::string& name = "") {
  Json body = {{"id", id}, {"name", name}};
  if (updated_at) body["updated_at"] = updated_at;
  return {collection, id, updated_at, body.dump()};
}

class StoreTest : public ::testing::Test {
 protected:
  // The user is passed with key 0; tests use the key on the User that sign_in returns. The token
  // expires 1000 ms after kStart.
  User add_user(const std::string& email) {
    return store_.sign_in(User{0, random_uuid(), email, "n"},
                          TokenGrant{hash_secret(random_token()), kStart + 1000}, kStart);
  }
  struct Copy {
    std::string collection;
    std::string body;
    std::int64_t stamp = 0;
  };
  // A download with copies of the records it passed on.
  struct Download {
    DownloadPage page;
    std::vector<Copy> records;
  };
  // The callback receives views, so collection and body are copied into std::string before it
  // returns.
  Download download(const User& user, const std::vector<std::string>& collections,
                    std::int64_t after, std::optional<std::size_t> limit = std::nullopt) {
    Download result;
    result.page = store_.download(user.key, collections, after, limit, [&](const RecordView& r) {
      result.records.push_back({std::string(r.collection), std::string(r.body), r.stamp});
    });
    return result;
  }
  std::vector<Copy> all(const User& user, std::int64_t after = 0) {
    return download(user, {"todos", "goals"}, after).records;
  }

  TempDir dir_;
  SqliteStore store_{dir_.file("store.db")};
};

// The first two uploads use the same now and the third uses a now 50 seconds earlier, yet every
// stamp must still exceed the one before it.
TEST_F(StoreTest, StampsIncreaseStrictlyWhenTheClockStandsStillOrStepsBack) {
  const User user = add_user("a@example.com");
  store_.upload(user.key, {record("todos", "1", 5), record("todos", "2", 5)}, kStart);
  store_.upload(user.key, {record("goals", "3", 5)}, kStart);
  store_.upload(user.key, {record("todos", "4", 5)}, kStart - 50'000);
  const auto records = all(user);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].stamp, kStart);  // reads like epoch milliseconds
  for (std::size_t i = 1; i < records.size(); ++i) {
    EXPECT_GT(records[i].stamp, records[i - 1].stamp);
  }
  EXPECT_EQ(download(user, {"todos"}, 0).page.latest_stamp, records.back().stamp);
  // A clock ahead again takes over.
  store_.upload(user.key, {record("todos", "5", 5)}, kStart + 90'000);
  // kStart + 90'000 is above every stamp given so far, so the stamp equals the clock again.
  EXPECT_EQ(all(user).back().stamp, kStart + 90'000);
}

struct WriterCase {
  const char* name;
  // updated_at of the record already stored; 0 means undated.
  std::int64_t stored;
  std::int64_t incoming;
  // Whether the incoming copy should win.
  bool replaced;
  friend void PrintTo(const WriterCase& c, std::ostream* out) { *out << c.name; }
};

class LastWriterTest : public StoreTest, public ::testing::WithParamInterface<WriterCase> {};

// The stored copy is written at kStart and the incoming one at kStart + 1, so the stamp shows
// which write took effect.
TEST_P(LastWriterTest, TheLaterUpdatedAtWinsAndATieGoesToTheUpload) {
  const WriterCase& c = GetParam();
  const User user = add_user("a@example.com");
  store_.upload(user.key, {record("todos", "t", c.stored, "stored")}, kStart);
  const UploadOutcome outcome =
      store_.upload(user.key, {record("todos", "t", c.incoming, "incoming")}, kStart + 1);
  const auto records = all(user);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Json::parse(records[0].body).at("name"), c.replaced ? "incoming" : "stored");
  EXPECT_EQ(outcome.stored, c.replaced ? 1 : 0);
  EXPECT_EQ(outcome.stale, c.replaced ? 0 : 1);
  // A refused upload changes nothing, not even the record's stamp.
  EXPECT_EQ(records[0].stamp, c.replaced ? kStart + 1 : kStart);
}

// Only a strictly older incoming updated_at loses. A tie goes to the upload, and an undated record
// on either side also lets the upload replace the stored copy.
INSTANTIATE_TEST_SUITE_P(Cases, LastWriterTest,
                         ::testing::Values(WriterCase{"older", 2000, 1000, false},
                                           WriterCase{"newer", 1000, 2000, true},
                                           WriterCase{"tie", 1000, 1000, true},
                                           WriterCase{"incoming_undated", 1000, 0, true},
                                           WriterCase{"stored_undated", 0, 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// In both batch orders the record dated 200 must end up stored, so a later, older copy in the same
// batch does not overwrite a newer one.
TEST_F(StoreTest, ABatchWithTwoVersionsOfOneRecordEndsOnTheNewest) {
  const User user = add_user("a@example.com");
  store_.upload(user.key, {record("todos", "t", 100, "old"), record("todos", "t", 200, "new")},
                kStart);
  store_.upload(user.key, {record("todos", "u", 200, "new"), record("todos", "u", 100, "old")},
                kStart);
  for (const auto& r : all(user)) EXPECT_EQ(Json::parse(r.body).at("name"), "new") << r.body;
}

TEST_F(StoreTest, UsersSeeAndChangeOnlyTheirOwnRecords) {
  const User alice = add_user("alice@example.com");
  const User bob = add_user("bob@example.com");
  store_.upload(alice.key, {record("todos", "same-id", 100, "alice")}, kStart);
  // Bob's updated_at of 50 is below Alice's 100. If records were keyed only by collection and id,
  // his upload would be refused as stale.
  store_.upload(bob.key, {record("todos", "same-id", 50, "bob")}, kStart + 1);

  // Bob's older record did not lose against Alice's: they are different rows.
  const auto alices = all(alice);
  const auto bobs = all(bob);
  ASSERT_EQ(alices.size(), 1u);
  ASSERT_EQ(bobs.size(), 1u);
  EXPECT_EQ(Json::parse(alices[0].body).at("name"), "alice");
  EXPECT_EQ(Json::parse(bobs[0].body).at("name"), "bob");
  // Bob's writes do not move Alice's stamps.
  EXPECT_EQ(download(alice, {"todos"}, 0).page.latest_stamp, kStart);
}

TEST_F(StoreTest, DownloadsFromACursorAndInPages) {
  const User user = add_user("a@example.com");
  for (int i = 0; i < 5; ++i) {
    store_.upload(user.key, {record(i % 2 ? "goals" : "todos", std::to_string(i), 1)}, kStart);
  }
  // countdowns is not among the collections all() asks for.
  store_.upload(user.key, {record("countdowns", "other-domain", 1)}, kStart);
  const auto records = all(user);
  ASSERT_EQ(records.size(), 5u);  // the countdown is not in the asked collections

  // The cursor is exclusive: after records[1]'s stamp come records 2, 3 and 4.
  const auto after_second = all(user, records[1].stamp);
  ASSERT_EQ(after_second.size(), 3u);
  EXPECT_EQ(after_second.front().stamp, records[2].stamp);

  // With a limit of 2, has_more is true and last_stamp is the stamp of the last record delivered,
  // so passing it as the next cursor continues without a gap. The remaining three then fit in a
  // limit of 3 and has_more is false.
  const Download first = download(user, {"todos", "goals"}, 0, 2);
  ASSERT_EQ(first.records.size(), 2u);
  EXPECT_EQ(first.page.count, 2u);
  EXPECT_TRUE(first.page.has_more);
  EXPECT_EQ(first.page.last_stamp, first.records.back().stamp);
  const Download last = download(user, {"todos", "goals"}, first.page.last_stamp, 3);
  EXPECT_EQ(last.records.size(), 3u);
  EXPECT_FALSE(last.page.has_more);
  EXPECT_EQ(last.records.front().stamp, records[2].stamp);
}

// The writer adds 150 batches of 4 ids while the reader keeps pulling, each time using the
// previous latest_stamp as its cursor; one more pull after join takes the tail. Collecting ids in
// a set means 600 distinct ids proves no record appeared with a stamp at or below a cursor already
// passed.
TEST_F(StoreTest, ACursorDownloadRunningBesideUploadsNeverSkipsARecord) {
  const User user = add_user("a@example.com");
  constexpr int kBatches = 150;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int batch = 0; batch < kBatches; ++batch) {
      std::vector<IncomingRecord> records;
      for (int i = 0; i < 4; ++i) {
        records.push_back(record("todos", std::to_string(batch * 4 + i), 1));
      }
      store_.upload(user.key, records, kStart);
    }
    done = true;
  });
  std::set<std::string> seen;
  std::int64_t cursor = 0;
  auto pull = [&] {
    const Download pulled = download(user, {"todos"}, cursor);
    for (const auto& r : pulled.records) seen.insert(Json::parse(r.body).at("id"));
    cursor = pulled.page.latest_stamp;
  };
  while (!done) pull();
  writer.join();
  pull();
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kBatches * 4));
}

// Thread 0 uses the missing key at i = 0, 5, …, 35, which is 8 refusals, or kUploads / 5. Each
// other upload stores two records, so the total is 2 × (8 × 40 − 8) = 624. Threads 0, 3 and 6
// share one user, and so do the other groups, yet each user's stamps must still rise strictly.
TEST_F(StoreTest, UploadsArrivingTogetherAreAllWrittenAndAFailingOneAlone) {
  constexpr int kThreads = 8;
  constexpr int kUploads = 40;
  std::vector<User> users;
  for (int u = 0; u < 3; ++u) users.push_back(add_user("u" + std::to_string(u) + "@example.com"));
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kUploads; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        try {
          // Every fifth upload of thread 0 names a user that does not exist.
          const std::int64_t key = (t == 0 && i % 5 == 0) ? 999'999 : users[t % 3].key;
          store_.upload(key, {record("todos", id, 1), record("goals", id, 1)}, kStart);
        } catch (const std::exception&) {
          ++refused;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(refused, kUploads / 5);
  std::size_t total = 0;
  for (const User& user : users) {
    const auto records = all(user);
    total += records.size();
    for (std::size_t i = 1; i < records.size(); ++i) {
      EXPECT_GT(records[i].stamp, records[i - 1].stamp);
    }
  }
  EXPECT_EQ(total, static_cast<std::size_t>(2 * (kThreads * kUploads - kUploads / 5)));
}

TEST_F(StoreTest, TheWriteAheadLogStartsOverUnderSteadyUploads) {
  const User user = add_user("a@example.com");
  // Back-to-back uploads leave background checkpoints no quiet moment to finish in; without
  // the writer finishing one itself, the log would hold everything ever written.
  const std::string filler(2000, 'x');
  // Sums body sizes. Each body is roughly 2,000 filler bytes plus the id and keys, so about 36
  // million bytes over 18,000 records. The log must stay under two thirds of that.
  std::uintmax_t written = 0;
  for (int batch = 0; batch < 18; ++batch) {
    std::vector<IncomingRecord> records;
    for (int i = 0; i < 1000; ++i) {
      records.push_back(record("todos", std::to_string(batch * 1000 + i), 1, filler));
      written += records.back().body.size();
    }
    // now moves 1 ms per batch.
    store_.upload(user.key, records, kStart + batch);
  }
  const auto log_size = std::filesystem::file_size(dir_.file("store.db") + "-wal");
  EXPECT_LT(log_size, written * 2 / 3) << "written " << written;
  EXPECT_EQ(all(user).size(), 18'000u);
}

// The token is stored through hash_secret and the code through hash_code with a random salt. The
// raw bytes of the database and its log must contain neither, while the token's hash must be
// found.
TEST_F(StoreTest, TokensAndCodesAreStoredOnlyAsHashes) {
  const std::string token = random_token();
  store_.sign_in(User{0, random_uuid(), "a@example.com", "a"},
                 TokenGrant{hash_secret(token), kStart + 1000}, kStart);
  const std::string code = "493817";
  const std::string salt = random_hex(16);
  store_.put_email_code({"b@example.com", salt, hash_code(code, salt), kStart, kStart + 1000, 0},
                        0);
  // Looking up by the hash still finds the user.
  ASSERT_TRUE(store_.user_by_token(hash_secret(token), kStart).has_value());

  std::string bytes;
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream in(dir_.file("store.db") + suffix, std::ios::binary);
    // Both files are read because committed pages may exist only in the write-ahead log until a
    // checkpoint.
    bytes += std::string(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find(token), std::string::npos);
  EXPECT_EQ(bytes.find(code), std::string::npos);
  EXPECT_NE(bytes.find(hash_secret(token)), std::string::npos);  // the scan does see the data
}

// A database as the first release of the service left it: records by row number, their change
// order in an index. Two users; user 1's rows were stored out of stamp order, as updates leave
// them.
void write_first_layout(const std::string& path) {
  // Builds version 1 by hand. User 1's rows are inserted with stamps 1030, 1010 and 1020, so row
  // order and stamp order differ; users.last_stamp holds each user's highest stamp.
  sqlite::Connection db(path);
  db.exec(R"sql(
PRAGMA journal_mode = WAL;
CREATE TABLE users (key INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, email TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL, created_at INTEGER NOT NULL, last_stamp INTEGER NOT NULL DEFAULT 0);
CREATE TABLE tokens (hash TEXT PRIMARY KEY, user_key INTEGER NOT NULL, created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX tokens_by_expiry ON tokens(expires_at);
CREATE TABLE email_codes (email TEXT PRIMARY KEY, salt TEXT NOT NULL, hash TEXT NOT NULL,
  sent_at INTEGER NOT NULL, expires_at INTEGER NOT NULL, wrong_tries INTEGER NOT NULL DEFAULT 0)
  WITHOUT ROWID;
CREATE TABLE qr_sessions (poll_hash TEXT PRIMARY KEY, scan_hash TEXT NOT NULL UNIQUE,
  state INTEGER NOT NULL, created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL,
  user_key INTEGER) WITHOUT ROWID;
CREATE TABLE records (user_key INTEGER NOT NULL, collection TEXT NOT NULL, id TEXT NOT NULL,
  updated_at INTEGER NOT NULL, stamp INTEGER NOT NULL, body TEXT NOT NULL,
  PRIMARY KEY (user_key, collection, id));
CREATE INDEX records_by_change ON records(user_key, stamp, collection);
INSERT INTO users VALUES (1, 'u1', 'a@example.com', 'a', 1, 1030), (2, 'u2', 'b@example.com', 'b', 1, 1020);
INSERT INTO records VALUES
  (1, 'todos', 't1', 500, 1030, '{"id":"t1","name":"新"}'),
  (1, 'goals', 'g1', 400, 1010, '{"id":"g1"}'),
  (2, 'todos', 't1', 300, 1020, '{"id":"t1","name":"别人的"}'),
  (1, 'todos', 't2', 450, 1020, '{"id":"t2","extra":[1,2]}');
PRAGMA user_version = 1;
)sql");
}

int schema_version(const std::string& path) {
  sqlite::Connection db(path);
  auto query = db.prepare("PRAGMA user_version");
  query->step();
  return static_cast<int>(query->int64(0));
}

TEST(StoreLayout, AnOlderDatabaseKeepsEveryRecordItsStampAndItsOwner) {
  TempDir dir;
  const std::string path = dir.file("old.db");
  write_first_layout(path);
  auto user_records = [](SqliteStore& store, std::int64_t user_key, std::int64_t after = 0) {
    std::vector<std::string> seen;
    store.download(user_key, {"todos", "goals"}, after, std::nullopt, [&](const RecordView& r) {
      seen.push_back(std::string(r.collection) + " " + std::to_string(r.stamp) + " " +
                     std::string(r.body));
    });
    return seen;
  };
  // Expected in stamp order 1010, 1020, 1030, not in the order the rows were inserted.
  const std::vector<std::string> user1 = {"goals 1010 {\"id\":\"g1\"}",
                                          "todos 1020 {\"id\":\"t2\",\"extra\":[1,2]}",
                                          "todos 1030 {\"id\":\"t1\",\"name\":\"新\"}"};
  {
    SqliteStore store(path);
    EXPECT_EQ(user_records(store, 1), user1);
    EXPECT_EQ(user_records(store, 2),
              std::vector<std::string>{"todos 1020 {\"id\":\"t1\",\"name\":\"别人的\"}"});
    // The cursor 1010 is exclusive, leaving t2 and t1.
    EXPECT_EQ(user_records(store, 1, 1010).size(), 2u);
    // The moved rows are still found by id: an older copy loses, a newer one replaces the row
    // and moves it after the user's last stamp.
    const UploadOutcome stale = store.upload(1, {record("todos", "t1", 499)}, kStart);
    EXPECT_EQ(stale.stale, 1);
    // g1 had updated_at 400, so 600 wins. Its new stamp is kStart, far above 1030, so only g1
    // appears after cursor 1030.
    const UploadOutcome newer = store.upload(1, {record("goals", "g1", 600, "改")}, kStart);
    EXPECT_EQ(newer.stored, 1);
    const auto after = user_records(store, 1, 1030);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].rfind("goals " + std::to_string(kStart) + " ", 0), 0u) << after[0];
    EXPECT_EQ(user_records(store, 1).size(), 3u);
  }
  // Opening upgraded the file to version 3; the second open below must leave it as it is.
  EXPECT_EQ(schema_version(path), 3);
  SqliteStore reopened(path);  // already current: opened as it is
  EXPECT_EQ(user_records(reopened, 1).size(), 3u);
  EXPECT_EQ(user_records(reopened, 2).size(), 1u);
}

// Builds a current database, then drops the two request columns and sets version 2. Reopening must
// add the columns back, move to version 3 and keep the existing user.
TEST(StoreLayout, TheSecondLayoutGainsWhatAskedForEachQrSignIn) {
  TempDir dir;
  const std::string path = dir.file("second.db");
  {
    SqliteStore store(path);
    store.sign_in({0, "u1", "a@example.com", "a"}, {"token-hash", kStart + 1000}, kStart);
  }
  {
    // The second layout had no request columns.
    sqlite::Connection db(path);
    db.exec(
        "ALTER TABLE qr_sessions DROP COLUMN requested_from; "
        "ALTER TABLE qr_sessions DROP COLUMN app; PRAGMA user_version = 2;");
  }
  SqliteStore store(path);
  EXPECT_EQ(schema_version(path), 3);
  // The session is saved with no user key, a requesting address of "::1" and app "web", which the
  // columns restored by the upgrade must hold.
  store.add_qr_session(
      {"poll", "scan", QrState::kWaiting, kStart, kStart + 1000, std::nullopt, "::1", "web"});
  const auto session = store.qr_session_by_scan("scan");
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(session->requested_from, "::1");
  EXPECT_EQ(session->app, "web");
  EXPECT_TRUE(store.user_by_email("a@example.com").has_value());
}

// Version 7 is above 3, so the constructor throws. user_version stays 7 and "future" is still the
// only table, so the store changed nothing before refusing.
TEST(StoreLayout, ADatabaseFromANewerServiceIsRefusedUntouched) {
  TempDir dir;
  const std::string path = dir.file("newer.db");
  {
    sqlite::Connection db(path);
    db.exec("CREATE TABLE future (x); PRAGMA user_version = 7;");
  }
  EXPECT_THROW(SqliteStore store(path), sqlite::Error);
  EXPECT_EQ(schema_version(path), 7);
  sqlite::Connection db(path);
  auto tables = db.prepare("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'");
  ASSERT_TRUE(tables->step());
  EXPECT_EQ(tables->text(0), "future");
}

}  // namespace
}  // namespace velmora::server
