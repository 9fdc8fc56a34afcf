/*
 * Keeps QR sign-in sessions in qr_sessions, found by scan_hash for scans and moves and by
 * poll_hash for polls. State changes are single conditional UPDATEs that check expiry, the allowed
 * current states and the user, and report through changes() whether a row moved. Two racing
 * requests therefore cannot both move the same session. poll_qr_session reads a session and, if it
 * is confirmed, within grace and its user still exists, issues a token and marks it claimed in one
 * write transaction. Rows are purged ten minutes after they expire.
 */
#include "sqlite_qr_sessions.hpp"

#include "sqlite_users.hpp"

namespace velmora::server::queries {
namespace {

using sqlite::Transaction;

// Expired QR sessions stay a while so a late poll still learns "expired" rather than nothing.
constexpr std::int64_t kQrKeepAfterExpiryMs = 10 * 60 * 1000;

// Column positions follow kQrColumns. No row gives nullopt, and a NULL user_key leaves the
// optional empty.
std::optional<QrSession> read_qr_session(sqlite::Query& query) {
  if (!query->step()) return std::nullopt;
  QrSession session;
  session.poll_hash = query->text(0);
  session.scan_hash = query->text(1);
  session.state = static_cast<QrState>(query->int64(2));
  session.created_at = query->int64(3);
  session.expires_at = query->int64(4);
  if (!query->is_null(5)) session.user_key = query->int64(5);
  session.requested_from = query->text(6);
  session.app = query->text(7);
  return session;
}

// The trailing space lets callers append their WHERE clause directly.
constexpr const char* kQrColumns =
    "SELECT poll_hash, scan_hash, state, created_at, expires_at, user_key, requested_from, app "
    "FROM qr_sessions ";

// For example, placeholders(3) gives "?, ?, ?".
std::string placeholders(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i ? ", ?" : "?";
  return text;
}

}  // namespace

// The optional user_key binds as NULL when it is empty.
void add_qr_session(sqlite::Connection& db, const QrSession& session) {
  auto insert = db.prepare(
      "INSERT INTO qr_sessions (poll_hash, scan_hash, state, created_at, expires_at, user_key, "
      "requested_from, app) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  insert->bind(1, session.poll_hash).bind(2, session.scan_hash);
  insert->bind(3, static_cast<std::int64_t>(session.state)).bind(4, session.created_at);
  insert->bind(5, session.expires_at).bind(6, session.user_key);
  insert->bind(7, session.requested_from).bind(8, session.app);
  insert->run();
}

// No expiry check is made here, so an expired session that has not been purged yet is still
// returned.
std::optional<QrSession> qr_session_by_scan(sqlite::Connection& db, const std::string& scan_hash) {
  auto query = db.prepare(std::string(kQrColumns) + "WHERE scan_hash = ?");
  query->bind(1, scan_hash);
  return read_qr_session(query);
}

bool move_qr_session(sqlite::Connection& db, const std::string& scan_hash,
                     const std::vector<QrState>& from, QrState to,
                     std::optional<std::int64_t> scanner, std::int64_t now) {
  // Each distinct size of `from` makes a different SQL text, so each size gets its own cached
  // statement.
  auto update = db.prepare(
      "UPDATE qr_sessions SET state = ? "
      "WHERE scan_hash = ? AND expires_at > ? AND (? IS NULL OR user_key = ?) AND state IN (" +
      placeholders(from.size()) + ")");
  update->bind(1, static_cast<std::int64_t>(to)).bind(2, scan_hash).bind(3, now);
  // Binding scanner twice makes an empty one match any user, while a set one must equal user_key.
  update->bind(4, scanner).bind(5, scanner);
  for (std::size_t i = 0; i < from.size(); ++i) {
    // The states follow the five fixed parameters: with from {kWaiting, kScanned} they are bound
    // at 6 and 7.
    update->bind(static_cast<int>(6 + i), static_cast<std::int64_t>(from[i]));
  }
  update->run();
  return db.changes() > 0;
}

bool scan_qr_session(sqlite::Connection& db, const std::string& scan_hash, std::int64_t user_key,
                     std::int64_t now) {
  // Only an unassigned session or one already held by this user is matched, so a rescan by the
  // same user returns true again and another user cannot take it over.
  auto update = db.prepare(
      "UPDATE qr_sessions SET state = ?, user_key = ? "
      "WHERE scan_hash = ? AND expires_at > ? AND state IN (?, ?) "
      "AND (user_key IS NULL OR user_key = ?)");
  update->bind(1, static_cast<std::int64_t>(QrState::kScanned)).bind(2, user_key);
  update->bind(3, scan_hash).bind(4, now);
  update->bind(5, static_cast<std::int64_t>(QrState::kWaiting));
  update->bind(6, static_cast<std::int64_t>(QrState::kScanned)).bind(7, user_key);
  update->run();
  return db.changes() > 0;
}

QrPoll poll_qr_session(sqlite::Connection& db, const std::string& poll_hash,
                       const TokenGrant& token, std::int64_t claim_grace_ms, std::int64_t now) {
  Transaction transaction(db, Transaction::Kind::kWrite);
  QrPoll poll;
  {
    auto query = db.prepare(std::string(kQrColumns) + "WHERE poll_hash = ?");
    query->bind(1, poll_hash);
    poll.session = read_qr_session(query);
  }
  // Grace allows a claim after expiry: with expires_at 100000, a grace of 30000 and now 120000,
  // the claim still goes through.
  if (poll.session && poll.session->state == QrState::kConfirmed && poll.session->user_key &&
      now < poll.session->expires_at + claim_grace_ms) {
    poll.signed_in = find_user_by_key(db, *poll.session->user_key);
    // If the user no longer exists, no token is issued and the session stays confirmed.
    if (poll.signed_in) {
      insert_token(db, poll.signed_in->key, token, now);
      // A later poll sees kClaimed and issues no second token. The returned session still holds
      // the state it was read with.
      auto claim = db.prepare("UPDATE qr_sessions SET state = ? WHERE poll_hash = ?");
      claim->bind(1, static_cast<std::int64_t>(QrState::kClaimed)).bind(2, poll_hash);
      claim->run();
    }
  }
  transaction.commit();
  return poll;
}

void delete_expired_qr_sessions(sqlite::Connection& db, std::int64_t now) {
  auto sessions = db.prepare("DELETE FROM qr_sessions WHERE expires_at <= ?");
  // With now 1000000, this deletes the rows whose expires_at is at most 400000.
  sessions->bind(1, now - kQrKeepAfterExpiryMs);
  sessions->run();
}

}  // namespace velmora::server::queries
