/*
 * Runs the SQL for users and tokens on a connection the caller supplies. Each lookup prepares its
 * statement, binds the values and reads at most one row through read_user. find_or_create_user and
 * insert_token write, so per the header they run inside a write transaction.
 */
#include "sqlite_users.hpp"

namespace velmora::server::queries {
namespace {

// Steps only once, so only the first row counts. No row gives nullopt. Columns are read by
// position: key, id, email, nickname, the order both SELECTs here list them.
std::optional<User> read_user(sqlite::Query& query) {
  if (!query->step()) return std::nullopt;
  return User{query->int64(0), query->text(1), query->text(2), query->text(3)};
}

// The trailing space lets a WHERE clause be appended directly.
constexpr const char* kUserColumns = "SELECT key, id, email, nickname FROM users ";

}  // namespace

std::optional<User> find_user_by_email(sqlite::Connection& db, const std::string& email) {
  auto query = db.prepare(std::string(kUserColumns) + "WHERE email = ?");
  query->bind(1, email);
  return read_user(query);
}

std::optional<User> find_user_by_key(sqlite::Connection& db, std::int64_t key) {
  auto query = db.prepare(std::string(kUserColumns) + "WHERE key = ?");
  query->bind(1, key);
  return read_user(query);
}

std::optional<User> user_by_token(sqlite::Connection& db, const std::string& token_hash,
                                  std::int64_t now) {
  // Expiry is strict: a token whose expires_at equals now no longer finds its user. That matches
  // delete_expired_tokens, which removes rows with expires_at <= now.
  auto query = db.prepare(
      "SELECT u.key, u.id, u.email, u.nickname FROM tokens t JOIN users u ON u.key = t.user_key "
      "WHERE t.hash = ? AND t.expires_at > ?");
  query->bind(1, token_hash).bind(2, now);
  return read_user(query);
}

std::pair<User, bool> find_or_create_user(sqlite::Connection& db, const User& if_new,
                                          std::int64_t now) {
  // The bool is true only when this call inserted the row.
  if (auto found = find_user_by_email(db, if_new.email)) return {*found, false};
  auto insert =
      db.prepare("INSERT INTO users (id, email, nickname, created_at) VALUES (?, ?, ?, ?)");
  insert->bind(1, if_new.id).bind(2, if_new.email).bind(3, if_new.nickname).bind(4, now);
  insert->run();
  // Reads the row back so the returned User carries the key the database assigned.
  return {*find_user_by_email(db, if_new.email), true};
}

void insert_token(sqlite::Connection& db, std::int64_t user_key, const TokenGrant& token,
                  std::int64_t now) {
  auto insert =
      db.prepare("INSERT INTO tokens (hash, user_key, created_at, expires_at) VALUES (?, ?, ?, ?)");
  insert->bind(1, token.hash).bind(2, user_key).bind(3, now).bind(4, token.expires_at);
  insert->run();
}

void delete_expired_tokens(sqlite::Connection& db, std::int64_t now) {
  auto tokens = db.prepare("DELETE FROM tokens WHERE expires_at <= ?");
  tokens->bind(1, now);
  tokens->run();
}

}  // namespace velmora::server::queries
