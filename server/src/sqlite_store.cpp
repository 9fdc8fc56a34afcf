#include "sqlite_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "mapped_reads.hpp"
#include "sqlite_email_codes.hpp"
#include "sqlite_qr_sessions.hpp"
#include "sqlite_records.hpp"
#include "sqlite_schema.hpp"
#include "sqlite_users.hpp"

namespace velmora::server {
namespace {

using sqlite::Connection;
using sqlite::Transaction;

// Log size (in pages) past which a commit asks for a checkpoint (SQLite's own default), and the
// size at which the writer checkpoints itself so that the log starts over.
constexpr int kCheckpointPages = 1000;
constexpr int kMaxLogPages = 4 * kCheckpointPages;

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
  return queries::find_user_by_email(*db, email);
}

std::optional<User> SqliteStore::user_by_token(const std::string& token_hash, std::int64_t now) {
  auto db = lease();
  return queries::user_by_token(*db, token_hash, now);
}

User SqliteStore::sign_in(const User& if_new, const TokenGrant& token, std::int64_t now) {
  auto db = writer();
  Transaction transaction(*db, Transaction::Kind::kWrite);
  const User user = queries::find_or_create_user(*db, if_new, now).first;
  queries::insert_token(*db, user.key, token, now);
  transaction.commit();
  return user;
}

CodeReservation SqliteStore::put_email_code(const EmailCode& code, std::int64_t min_interval_ms) {
  auto db = writer();
  return queries::put_email_code(*db, code, min_interval_ms);
}

void SqliteStore::drop_email_code(const std::string& email, const std::string& hash) {
  auto db = writer();
  queries::drop_email_code(*db, email, hash);
}

CodeRedemption SqliteStore::redeem_email_code(const std::string& email,
                                              const std::function<bool(const EmailCode&)>& matches,
                                              int max_wrong_tries, const User& if_new,
                                              const TokenGrant& token, std::int64_t now) {
  auto db = writer();
  return queries::redeem_email_code(*db, email, matches, max_wrong_tries, if_new, token, now);
}

void SqliteStore::add_qr_session(const QrSession& session) {
  auto db = writer();
  queries::add_qr_session(*db, session);
}

std::optional<QrSession> SqliteStore::qr_session_by_scan(const std::string& scan_hash) {
  auto db = lease();
  return queries::qr_session_by_scan(*db, scan_hash);
}

bool SqliteStore::move_qr_session(const std::string& scan_hash, const std::vector<QrState>& from,
                                  QrState to, std::optional<std::int64_t> scanner,
                                  std::int64_t now) {
  auto db = writer();
  return queries::move_qr_session(*db, scan_hash, from, to, scanner, now);
}

bool SqliteStore::scan_qr_session(const std::string& scan_hash, std::int64_t user_key,
                                  std::int64_t now) {
  auto db = writer();
  return queries::scan_qr_session(*db, scan_hash, user_key, now);
}

QrPoll SqliteStore::poll_qr_session(const std::string& poll_hash, const TokenGrant& token,
                                    std::int64_t claim_grace_ms, std::int64_t now) {
  auto db = writer();
  return queries::poll_qr_session(*db, poll_hash, token, claim_grace_ms, now);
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
        job->outcome = queries::apply_upload(*db, job->user_key, *job->records, job->now);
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
  return queries::download(*db, user_key, collections, after, limit, sink);
}

void SqliteStore::purge_expired(std::int64_t now) {
  auto db = writer();
  Transaction transaction(*db, Transaction::Kind::kWrite);
  queries::delete_expired_tokens(*db, now);
  queries::delete_expired_email_codes(*db, now);
  queries::delete_expired_qr_sessions(*db, now);
  transaction.commit();
}

}  // namespace velmora::server
