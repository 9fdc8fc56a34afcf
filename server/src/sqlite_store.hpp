#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fifo_mutex.hpp"
#include "sqlite.hpp"
#include "store.hpp"

namespace velmora::server {

// Settings every connection of the store gets (also used by the benchmark's baseline, so that
// both run SQLite the same way).
void apply_connection_settings(sqlite::Connection& connection);

// The SQLite backend: one database file in WAL mode, a small pool of connections so that
// readers run side by side, and one connection for writes, taken in arrival order (SQLite has
// one writer at a time; queueing here beats sleeping in its busy handler).
class SqliteStore final : public Store {
 public:
  // Opens (creating when missing, with owner-only permissions) the database at `path`.
  explicit SqliteStore(const std::string& path, std::size_t max_connections = 8);
  ~SqliteStore() override;

  std::optional<User> user_by_email(const std::string& email) override;
  std::optional<User> user_by_token(const std::string& token_hash, std::int64_t now) override;
  User sign_in(const User& if_new, const TokenGrant& token, std::int64_t now) override;

  CodeReservation put_email_code(const EmailCode& code, std::int64_t min_interval_ms) override;
  void drop_email_code(const std::string& email, const std::string& hash) override;
  CodeRedemption redeem_email_code(const std::string& email,
                                   const std::function<bool(const EmailCode&)>& matches,
                                   int max_wrong_tries, const User& if_new, const TokenGrant& token,
                                   std::int64_t now) override;

  void add_qr_session(const QrSession& session) override;
  std::optional<QrSession> qr_session_by_scan(const std::string& scan_hash) override;
  bool scan_qr_session(const std::string& scan_hash, std::int64_t user_key,
                       std::int64_t now) override;
  bool move_qr_session(const std::string& scan_hash, const std::vector<QrState>& from, QrState to,
                       std::optional<std::int64_t> user_key, std::int64_t now) override;
  QrPoll poll_qr_session(const std::string& poll_hash, const TokenGrant& token,
                         std::int64_t claim_grace_ms, std::int64_t now) override;

  UploadOutcome upload(std::int64_t user_key, const std::vector<IncomingRecord>& records,
                       std::int64_t now) override;
  DownloadPage download(std::int64_t user_key, const std::vector<std::string>& collections,
                        std::int64_t after, std::optional<std::size_t> limit,
                        const RecordSink& sink) override;

  void purge_expired(std::int64_t now) override;

 private:
  class Lease;
  class Writer;
  Lease lease();
  Writer writer();
  void give_back(std::unique_ptr<sqlite::Connection> connection);
  std::unique_ptr<sqlite::Connection> open_connection();

  std::string path_;
  std::size_t max_connections_;
  std::mutex pool_mutex_;
  std::condition_variable pool_ready_;
  std::vector<std::unique_ptr<sqlite::Connection>> idle_;
  std::size_t open_count_ = 0;
  FifoMutex write_mutex_;
  std::unique_ptr<sqlite::Connection> write_connection_;

  // Checkpoints (copying the write-ahead log into the database) run on their own thread and
  // connection: inside a commit, the copy and its disk flushes would hold up every upload
  // queued behind it. Only once the log has grown large does the writer finish one itself,
  // so that the log can start over.
  void run_checkpoints(std::unique_ptr<sqlite::Connection> connection);
  // Held while a checkpoint runs: of two at once, one would give up at once, and the writer's
  // must not (it waits for the other and then finishes the job).
  std::mutex checkpointing_;
  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_wanted_;
  bool checkpoint_due_ = false;
  bool closing_ = false;
  std::thread checkpointer_;

  // Uploads that arrive while another is being written are committed together in the next
  // transaction (each in its own savepoint), so a crowd of small uploads pays for few commits.
  // The caller of the oldest waiting upload writes the next group; each caller sleeps on its
  // own condition and is woken only when its upload is written or its turn to write has come.
  struct UploadJob;
  void write_uploads(const std::vector<UploadJob*>& jobs);
  std::mutex upload_mutex_;
  std::vector<UploadJob*> pending_uploads_;
  bool upload_writing_ = false;
};

}  // namespace velmora::server
