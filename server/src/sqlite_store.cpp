#include "sqlite_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "mapped_reads.hpp"
#include "sync_domains.hpp"
#include "sync_rules.hpp"

namespace velmora::server {
namespace {

using sqlite::Connection;
using sqlite::Transaction;

// The database's layout; PRAGMA user_version says which one a file has.
constexpr int kSchemaVersion = 2;

// Records are kept in the order of their change stamps, per user: a download reads a run of
// neighbouring rows instead of looking each one up from an index, and an upload appends. The
// id index finds the row an upload replaces.
constexpr const char* kRecordsTable = R"sql(
CREATE TABLE records (
  user_key INTEGER NOT NULL,
  stamp INTEGER NOT NULL,
  collection TEXT NOT NULL,
  id TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  body TEXT NOT NULL,
  PRIMARY KEY (user_key, stamp)
) WITHOUT ROWID;
CREATE UNIQUE INDEX records_by_id ON records(user_key, collection, id);
)sql";

constexpr const char* kOtherTables = R"sql(
CREATE TABLE IF NOT EXISTS users (
  key INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  last_stamp INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tokens (
  hash TEXT PRIMARY KEY,
  user_key INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS tokens_by_expiry ON tokens(expires_at);
CREATE TABLE IF NOT EXISTS email_codes (
  email TEXT PRIMARY KEY,
  salt TEXT NOT NULL,
  hash TEXT NOT NULL,
  sent_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  wrong_tries INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS qr_sessions (
  poll_hash TEXT PRIMARY KEY,
  scan_hash TEXT NOT NULL UNIQUE,
  state INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  user_key INTEGER
) WITHOUT ROWID;
)sql";

// Version 1 kept records by row number, with the stamp order in an index of its own. Stamps
// were unique per user from the start, so every row keeps its stamp.
constexpr const char* kRecordsFromVersion1 = R"sql(
ALTER TABLE records RENAME TO records_v1;
)sql";
constexpr const char* kCopyRecordsFromVersion1 = R"sql(
INSERT INTO records (user_key, stamp, collection, id, updated_at, body)
  SELECT user_key, stamp, collection, id, updated_at, body FROM records_v1
  ORDER BY user_key, stamp;
DROP TABLE records_v1;
)sql";

// Log size (in pages) past which a commit asks for a checkpoint (SQLite's own default), and the
// size at which the writer checkpoints itself so that the log starts over.
constexpr int kCheckpointPages = 1000;
constexpr int kMaxLogPages = 4 * kCheckpointPages;

// Expired QR sessions stay a while so a late poll still learns "expired" rather than nothing.
constexpr std::int64_t kQrKeepAfterExpiryMs = 10 * 60 * 1000;

void create_owner_only(const std::string& path) {
  const std::filesystem::path file(path);
  if (file.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) throw sqlite::Error("cannot create " + file.parent_path().string());
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw sqlite::Error("cannot open " + path + ": " + std::strerror(errno));
  ::close(fd);
}

std::optional<User> read_user(sqlite::Query& query) {
  if (!query->step()) return std::nullopt;
  return User{query->int64(0), query->text(1), query->text(2), query->text(3)};
}

constexpr const char* kUserColumns = "SELECT key, id, email, nickname FROM users ";

std::optional<User> find_user_by_email(Connection& db, const std::string& email) {
  auto query = db.prepare(std::string(kUserColumns) + "WHERE email = ?");
  query->bind(1, email);
  return read_user(query);
}

std::optional<User> find_user_by_key(Connection& db, std::int64_t key) {
  auto query = db.prepare(std::string(kUserColumns) + "WHERE key = ?");
  query->bind(1, key);
  return read_user(query);
}

// Inside a write transaction: the user with this e-mail, created from `if_new` when missing.
std::pair<User, bool> find_or_create_user(Connection& db, const User& if_new, std::int64_t now) {
  if (auto found = find_user_by_email(db, if_new.email)) return {*found, false};
  auto insert =
      db.prepare("INSERT INTO users (id, email, nickname, created_at) VALUES (?, ?, ?, ?)");
  insert->bind(1, if_new.id).bind(2, if_new.email).bind(3, if_new.nickname).bind(4, now);
  insert->run();
  return {*find_user_by_email(db, if_new.email), true};
}

void insert_token(Connection& db, std::int64_t user_key, const TokenGrant& token,
                  std::int64_t now) {
  auto insert =
      db.prepare("INSERT INTO tokens (hash, user_key, created_at, expires_at) VALUES (?, ?, ?, ?)");
  insert->bind(1, token.hash).bind(2, user_key).bind(3, now).bind(4, token.expires_at);
  insert->run();
}

std::optional<QrSession> read_qr_session(sqlite::Query& query) {
  if (!query->step()) return std::nullopt;
  QrSession session;
  session.poll_hash = query->text(0);
  session.scan_hash = query->text(1);
  session.state = static_cast<QrState>(query->int64(2));
  session.created_at = query->int64(3);
  session.expires_at = query->int64(4);
  if (!query->is_null(5)) session.user_key = query->int64(5);
  return session;
}

constexpr const char* kQrColumns =
    "SELECT poll_hash, scan_hash, state, created_at, expires_at, user_key FROM qr_sessions ";

int schema_version(Connection& db) {
  auto query = db.prepare("PRAGMA user_version");
  query->step();
  return static_cast<int>(query->int64(0));
}

// Creates the tables of a new database or moves an older one to the current layout, all in one
// transaction: a failed or interrupted move leaves the file as it was.
void bring_schema_up_to_date(Connection& db) {
  Transaction transaction(db, Transaction::Kind::kWrite);
  const int version = schema_version(db);
  if (version == kSchemaVersion) return;
  if (version > kSchemaVersion) {
    throw sqlite::Error("the database was written by a newer version of velmora-server (schema " +
                        std::to_string(version) + ")");
  }
  db.exec(kOtherTables);
  if (version == 1) db.exec(kRecordsFromVersion1);
  db.exec(kRecordsTable);
  if (version == 1) db.exec(kCopyRecordsFromVersion1);
  db.exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  transaction.commit();
}

std::string placeholders(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i ? ", ?" : "?";
  return text;
}

}  // namespace

class SqliteStore::Lease {
 public:
  Lease(SqliteStore& owner, std::unique_ptr<Connection> connection)
      : owner_(owner), connection_(std::move(connection)) {}
  ~Lease() {
    if (connection_) owner_.give_back(std::move(connection_));
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Connection& operator*() { return *connection_; }
  Connection* operator->() { return connection_.get(); }

 private:
  SqliteStore& owner_;
  std::unique_ptr<Connection> connection_;
};

// The write connection, held with the write lock.
class SqliteStore::Writer {
 public:
  explicit Writer(SqliteStore& owner)
      : lock_(owner.write_mutex_), connection_(*owner.write_connection_) {}
  Connection& operator*() { return connection_; }
  Connection* operator->() { return &connection_; }

 private:
  std::lock_guard<FifoMutex> lock_;
  Connection& connection_;
};

SqliteStore::Writer SqliteStore::writer() { return Writer(*this); }

SqliteStore::SqliteStore(const std::string& path, std::size_t max_connections)
    : path_(path), max_connections_(std::max<std::size_t>(1, max_connections)) {
  create_owner_only(path_);
  write_connection_ = open_connection();
  write_connection_->exec("PRAGMA journal_mode = WAL");
  bring_schema_up_to_date(*write_connection_);
  write_connection_->on_commit([this](int log_pages) {
    if (log_pages >= kMaxLogPages) {
      // A checkpoint beside a steady stream of writes never copies the very last of them, and
      // only a complete one lets the log start over: finish one here, between two writes. The
      // checkpoints before it copied most of the log, so this one has little left to do.
      try {
        const std::lock_guard running(checkpointing_);
        write_connection_->checkpoint();
      } catch (const sqlite::Error&) {
        // Tried again after the next commit.
      }
      return;
    }
    if (log_pages < kCheckpointPages) return;
    {
      std::lock_guard lock(checkpoint_mutex_);
      checkpoint_due_ = true;
    }
    checkpoint_wanted_.notify_one();
  });
  checkpointer_ = std::thread(&SqliteStore::run_checkpoints, this, open_connection());
}

SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(checkpoint_mutex_);
    closing_ = true;
  }
  checkpoint_wanted_.notify_one();
  checkpointer_.join();
}

void SqliteStore::run_checkpoints(std::unique_ptr<Connection> connection) {
  std::unique_lock lock(checkpoint_mutex_);
  while (true) {
    checkpoint_wanted_.wait(lock, [this] { return checkpoint_due_ || closing_; });
    if (closing_) return;
    checkpoint_due_ = false;
    lock.unlock();
    try {
      const std::lock_guard running(checkpointing_);
      connection->checkpoint();
    } catch (const sqlite::Error&) {
      // The log only grows meanwhile; the next commit past the limit asks again.
    }
    lock.lock();
  }
}

void apply_connection_settings(Connection& connection) {
  // WAL with NORMAL sync survives a crash of the process; only a power cut can lose the last
  // commits, and then the database is still consistent.
  connection.exec("PRAGMA synchronous = NORMAL");
  // Record ids are random, so inserts land all over the indexes: keep more of them in memory.
  // SQLite's own memory mapping stays off: in WAL mode a connection drops its mapping whenever
  // another one has committed, and under steady uploads that unmap (a TLB flush on every core)
  // and the page faults after it cost more than the reads. The store's connections read
  // through one shared mapping instead (mapped_reads.hpp).
  connection.exec("PRAGMA cache_size = -16384");
}

std::unique_ptr<Connection> SqliteStore::open_connection() {
  auto connection = std::make_unique<Connection>(path_, sqlite::mapped_reads_vfs());
  apply_connection_settings(*connection);
  return connection;
}

SqliteStore::Lease SqliteStore::lease() {
  std::unique_lock lock(pool_mutex_);
  while (idle_.empty() && open_count_ >= max_connections_) pool_ready_.wait(lock);
  if (!idle_.empty()) {
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
  }
  ++open_count_;
  lock.unlock();
  try {
    auto connection = open_connection();
    // Readers get a page cache just large enough for the paths down the trees. Whenever
    // anything was committed since a connection's last read, SQLite starts it over empty, and
    // a long read goes through its records once: a larger cache would only be filled with
    // fresh memory (a page fault per page) to no use, while a page it lacks is copied from
    // the shared mapping in a fraction of that.
    connection->exec("PRAGMA cache_size = -64");
    return Lease(*this, std::move(connection));
  } catch (...) {
    std::lock_guard relock(pool_mutex_);
    --open_count_;
    pool_ready_.notify_one();
    throw;
  }
}

void SqliteStore::give_back(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(pool_mutex_);
    idle_.push_back(std::move(connection));
  }
  pool_ready_.notify_one();
}

std::optional<User> SqliteStore::user_by_email(const std::string& email) {
  auto db = lease();
  return find_user_by_email(*db, email);
}

std::optional<User> SqliteStore::user_by_token(const std::string& token_hash, std::int64_t now) {
  auto db = lease();
  auto query = db->prepare(
      "SELECT u.key, u.id, u.email, u.nickname FROM tokens t JOIN users u ON u.key = t.user_key "
      "WHERE t.hash = ? AND t.expires_at > ?");
  query->bind(1, token_hash).bind(2, now);
  return read_user(query);
}

User SqliteStore::sign_in(const User& if_new, const TokenGrant& token, std::int64_t now) {
  auto db = writer();
  Transaction transaction(*db, Transaction::Kind::kWrite);
  const User user = find_or_create_user(*db, if_new, now).first;
  insert_token(*db, user.key, token, now);
  transaction.commit();
  return user;
}

CodeReservation SqliteStore::put_email_code(const EmailCode& code, std::int64_t min_interval_ms) {
  auto db = writer();
  Transaction transaction(*db, Transaction::Kind::kWrite);
  {
    auto last = db->prepare("SELECT sent_at FROM email_codes WHERE email = ?");
    last->bind(1, code.email);
    if (last->step()) {
      const std::int64_t since = code.sent_at - last->int64(0);
      if (since < min_interval_ms) {
        // A clock that stepped back would otherwise ask for a wait longer than the interval.
        return {false, std::min(min_interval_ms, min_interval_ms - since)};
      }
    }
  }
  auto put = db->prepare(
      "INSERT OR REPLACE INTO email_codes (email, salt, hash, sent_at, expires_at, wrong_tries) "
      "VALUES (?, ?, ?, ?, ?, 0)");
  put->bind(1, code.email).bind(2, code.salt).bind(3, code.hash).bind(4, code.sent_at);
  put->bind(5, code.expires_at);
  put->run();
  transaction.commit();
  return {true, 0};
}

void SqliteStore::drop_email_code(const std::string& email, const std::string& hash) {
  auto db = writer();
  auto drop = db->prepare("DELETE FROM email_codes WHERE email = ? AND hash = ?");
  drop->bind(1, email).bind(2, hash);
  drop->run();
}

CodeRedemption SqliteStore::redeem_email_code(const std::string& email,
                                              const std::function<bool(const EmailCode&)>& matches,
                                              int max_wrong_tries, const User& if_new,
                                              const TokenGrant& token, std::int64_t now) {
  auto db = writer();
  Transaction transaction(*db, Transaction::Kind::kWrite);
  EmailCode code;
  {
    auto query = db->prepare(
        "SELECT salt, hash, sent_at, expires_at, wrong_tries FROM email_codes WHERE email = ?");
    query->bind(1, email);
    if (!query->step()) return CodeRedemption{};  // outcome kNoCode
    code = {email,           query->text(0),  query->text(1),
            query->int64(2), query->int64(3), static_cast<int>(query->int64(4))};
  }
  auto drop = [&] {
    auto statement = db->prepare("DELETE FROM email_codes WHERE email = ?");
    statement->bind(1, email);
    statement->run();
  };
  CodeRedemption result;
  if (now >= code.expires_at) {
    drop();
    result.outcome = CodeRedemption::Outcome::kExpired;
  } else if (matches(code)) {
    drop();
    auto [user, created] = find_or_create_user(*db, if_new, now);
    insert_token(*db, user.key, token, now);
    result = {CodeRedemption::Outcome::kSignedIn, 0, user, created};
  } else {
    const int wrong = code.wrong_tries + 1;
    if (wrong >= max_wrong_tries) {
      drop();
    } else {
      auto count = db->prepare("UPDATE email_codes SET wrong_tries = ? WHERE email = ?");
      count->bind(1, wrong).bind(2, email);
      count->run();
    }
    result.outcome = CodeRedemption::Outcome::kWrong;
    result.tries_left = std::max(0, max_wrong_tries - wrong);
  }
  transaction.commit();
  return result;
}

void SqliteStore::add_qr_session(const QrSession& session) {
  auto db = writer();
  auto insert = db->prepare(
      "INSERT INTO qr_sessions (poll_hash, scan_hash, state, created_at, expires_at, user_key) "
      "VALUES (?, ?, ?, ?, ?, ?)");
  insert->bind(1, session.poll_hash).bind(2, session.scan_hash);
  insert->bind(3, static_cast<std::int64_t>(session.state)).bind(4, session.created_at);
  insert->bind(5, session.expires_at).bind(6, session.user_key);
  insert->run();
}

std::optional<QrSession> SqliteStore::qr_session_by_scan(const std::string& scan_hash) {
  auto db = lease();
  auto query = db->prepare(std::string(kQrColumns) + "WHERE scan_hash = ?");
  query->bind(1, scan_hash);
  return read_qr_session(query);
}

bool SqliteStore::move_qr_session(const std::string& scan_hash, const std::vector<QrState>& from,
                                  QrState to, std::optional<std::int64_t> user_key,
                                  std::int64_t now) {
  auto db = writer();
  auto update = db->prepare(
      "UPDATE qr_sessions SET state = ?, user_key = COALESCE(?, user_key) "
      "WHERE scan_hash = ? AND expires_at > ? AND state IN (" +
      placeholders(from.size()) + ")");
  update->bind(1, static_cast<std::int64_t>(to)).bind(2, user_key).bind(3, scan_hash);
  update->bind(4, now);
  for (std::size_t i = 0; i < from.size(); ++i) {
    update->bind(static_cast<int>(5 + i), static_cast<std::int64_t>(from[i]));
  }
  update->run();
  return db->changes() > 0;
}

QrPoll SqliteStore::poll_qr_session(const std::string& poll_hash, const TokenGrant& token,
                                    std::int64_t claim_grace_ms, std::int64_t now) {
  auto db = writer();
  Transaction transaction(*db, Transaction::Kind::kWrite);
  QrPoll poll;
  {
    auto query = db->prepare(std::string(kQrColumns) + "WHERE poll_hash = ?");
    query->bind(1, poll_hash);
    poll.session = read_qr_session(query);
  }
  if (poll.session && poll.session->state == QrState::kConfirmed && poll.session->user_key &&
      now < poll.session->expires_at + claim_grace_ms) {
    poll.signed_in = find_user_by_key(*db, *poll.session->user_key);
    if (poll.signed_in) {
      insert_token(*db, poll.signed_in->key, token, now);
      auto claim = db->prepare("UPDATE qr_sessions SET state = ? WHERE poll_hash = ?");
      claim->bind(1, static_cast<std::int64_t>(QrState::kClaimed)).bind(2, poll_hash);
      claim->run();
    }
  }
  transaction.commit();
  return poll;
}

struct SqliteStore::UploadJob {
  std::int64_t user_key = 0;
  const std::vector<IncomingRecord>* records = nullptr;
  std::int64_t now = 0;
  UploadOutcome outcome;
  std::exception_ptr error;
  std::condition_variable wake;
  bool done = false;
  bool writes_next = false;  // its caller writes the next group
};

namespace {

// One upload inside the open write transaction.
UploadOutcome apply_upload(Connection& db, std::int64_t user_key,
                           const std::vector<IncomingRecord>& records, std::int64_t now) {
  std::int64_t last_stamp = 0;
  {
    auto query = db.prepare("SELECT last_stamp FROM users WHERE key = ?");
    query->bind(1, user_key);
    if (!query->step()) throw sqlite::Error("upload for a missing user");
    last_stamp = query->int64(0);
  }
  UploadOutcome outcome;
  for (const IncomingRecord& record : records) {
    // The last writer by updated_at wins and a tie goes to the upload; a side without a time
    // (0) has no claim, as in the clients' own merge, so an undated record never blocks a
    // dated one. Decided in the statement itself: one lookup per record.
    const std::int64_t stamp = next_stamp(last_stamp, now);
    auto put = db.prepare(
        "INSERT INTO records (user_key, collection, id, updated_at, stamp, body) "
        "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_key, collection, id) DO UPDATE SET "
        "updated_at = excluded.updated_at, stamp = excluded.stamp, body = excluded.body "
        "WHERE excluded.updated_at <= 0 OR records.updated_at <= 0 "
        "OR excluded.updated_at >= records.updated_at");
    put->bind(1, user_key).bind(2, record.collection).bind(3, record.id);
    put->bind(4, record.updated_at).bind(5, stamp).bind(6, record.body);
    put->run();
    if (db.changes() == 0) {
      ++outcome.stale;
      continue;
    }
    last_stamp = stamp;
    ++outcome.stored;
  }
  if (outcome.stored > 0) {
    auto advance = db.prepare("UPDATE users SET last_stamp = ? WHERE key = ?");
    advance->bind(1, last_stamp).bind(2, user_key);
    advance->run();
  }
  return outcome;
}

}  // namespace

UploadOutcome SqliteStore::upload(std::int64_t user_key, const std::vector<IncomingRecord>& records,
                                  std::int64_t now) {
  UploadJob job;
  job.user_key = user_key;
  job.records = &records;
  job.now = now;
  std::unique_lock lock(upload_mutex_);
  pending_uploads_.push_back(&job);
  if (upload_writing_) {
    job.wake.wait(lock, [&] { return job.done || job.writes_next; });
  } else {
    upload_writing_ = true;
  }
  if (!job.done) {
    // Write everything queued so far, this upload first among them.
    std::vector<UploadJob*> jobs;
    jobs.swap(pending_uploads_);
    lock.unlock();
    write_uploads(jobs);
    lock.lock();
    // Waiters are woken under the lock: a job lives on its caller's stack and is gone as soon
    // as that caller sees it done.
    for (UploadJob* written : jobs) {
      written->done = true;
      if (written != &job) written->wake.notify_one();
    }
    if (pending_uploads_.empty()) {
      upload_writing_ = false;
    } else {
      pending_uploads_.front()->writes_next = true;
      pending_uploads_.front()->wake.notify_one();
    }
  }
  lock.unlock();
  if (job.error) std::rethrow_exception(job.error);
  return job.outcome;
}

void SqliteStore::write_uploads(const std::vector<UploadJob*>& jobs) {
  try {
    auto db = writer();
    Transaction transaction(*db, Transaction::Kind::kWrite);
    for (UploadJob* job : jobs) {
      // A savepoint per upload: one that fails is undone alone and reported to its own caller.
      db->run("SAVEPOINT one_upload");
      try {
        job->outcome = apply_upload(*db, job->user_key, *job->records, job->now);
        db->run("RELEASE one_upload");
      } catch (...) {
        job->error = std::current_exception();
        db->run("ROLLBACK TO one_upload");
        db->run("RELEASE one_upload");
      }
    }
    transaction.commit();
  } catch (...) {
    // Nothing of this group was written.
    for (UploadJob* job : jobs) job->error = std::current_exception();
  }
}

DownloadPage SqliteStore::download(std::int64_t user_key,
                                   const std::vector<std::string>& collections, std::int64_t after,
                                   std::optional<std::size_t> limit, const RecordSink& sink) {
  auto db = lease();
  // One read transaction: the records and the latest stamp come from the same snapshot, so a
  // write committed meanwhile is either in this page or stamped after `latest_stamp`.
  Transaction transaction(*db, Transaction::Kind::kRead);
  DownloadPage page;
  {
    auto query = db->prepare("SELECT last_stamp FROM users WHERE key = ?");
    query->bind(1, user_key);
    if (query->step()) page.latest_stamp = query->int64(0);
  }
  if (!collections.empty()) {
    // Along the stamp order itself: through the id index every changed record would be looked
    // up and then sorted. The collections are checked here rather than in the SQL: the rows
    // are walked in stamp order either way and each one's collection is read for the answer,
    // while an IN list would cost a lookup of its own per row.
    auto query = db->prepare(
        "SELECT collection, body, stamp FROM records NOT INDEXED "
        "WHERE user_key = ? AND stamp > ? ORDER BY stamp");
    query->bind(1, user_key).bind(2, after);
    CollectionLookup asked(collections);
    while (query->step()) {
      const std::string_view collection = query->text_view(0);
      if (!asked.find(collection)) continue;
      if (limit && page.count == *limit) {
        page.has_more = true;
        break;
      }
      page.last_stamp = query->int64(2);
      sink(RecordView{collection, query->text_view(1), page.last_stamp});
      ++page.count;
    }
  }
  transaction.commit();
  return page;
}

void SqliteStore::purge_expired(std::int64_t now) {
  auto db = writer();
  Transaction transaction(*db, Transaction::Kind::kWrite);
  auto tokens = db->prepare("DELETE FROM tokens WHERE expires_at <= ?");
  tokens->bind(1, now);
  tokens->run();
  auto codes = db->prepare("DELETE FROM email_codes WHERE expires_at <= ?");
  codes->bind(1, now);
  codes->run();
  auto sessions = db->prepare("DELETE FROM qr_sessions WHERE expires_at <= ?");
  sessions->bind(1, now - kQrKeepAfterExpiryMs);
  sessions->run();
  transaction.commit();
}

}  // namespace velmora::server
