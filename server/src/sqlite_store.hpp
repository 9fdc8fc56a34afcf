#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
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
  bool move_qr_session(const std::string& scan_hash, const std::vector<QrState>& from, QrState to,
                       std::optional<std::int64_t> user_key, std::int64_t now) override;
  QrPoll poll_qr_session(const std::string& poll_hash, const TokenGrant& token,
                         std::int64_t claim_grace_ms, std::int64_t now) override;

  UploadOutcome upload(std::int64_t user_key, const std::vector<IncomingRecord>& records,
                       std::int64_t now) override;
  DownloadPage download(std::int64_t user_key, const std::vector<std::string>& collections,
                        std::int64_t after, std::optional<std::size_t> limit) override;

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

  // Uploads that arrive while another is being written are committed together in the next
  // transaction (each in its own savepoint), so a crowd of small uploads pays for few commits.
  struct UploadJob;
  void write_uploads(const std::vector<UploadJob*>& jobs);
  std::mutex upload_mutex_;
  std::condition_variable upload_done_;
  std::vector<UploadJob*> pending_uploads_;
  bool upload_leader_ = false;
};

}  // namespace velmora::server
