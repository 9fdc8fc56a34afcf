/*
 * Stores e-mail sign-in codes in email_codes, one row per address, so a new code replaces the
 * previous one. put_email_code holds a resend back by the stored row's sent_at before replacing
 * it. redeem_email_code reads the row and then expires it, signs in through it or counts a wrong
 * try, all in one write transaction, while the caller's `matches` judges the submitted code. A
 * voided row is kept for its send time until delete_expired_email_codes removes it after
 * expires_at.
 */
#include "sqlite_email_codes.hpp"

#include <algorithm>

#include "sqlite_users.hpp"

namespace velmora::server::queries {

using sqlite::Transaction;

CodeReservation put_email_code(sqlite::Connection& db, const EmailCode& code,
                               std::int64_t min_interval_ms) {
  // Returning before commit lets the transaction roll back, which is harmless here because nothing
  // has been written yet.
  Transaction transaction(db, Transaction::Kind::kWrite);
  {
    // The block ends the lease, so this cached statement is reset and its read released before the
    // insert runs.
    auto last = db.prepare("SELECT sent_at FROM email_codes WHERE email = ?");
    last->bind(1, code.email);
    if (last->step()) {
      // With sent_at 70000, a stored 40000 and an interval of 60000, since is 30000 and the answer
      // is a wait of 30000. A negative since of -5000 is capped to 60000.
      const std::int64_t since = code.sent_at - last->int64(0);
      if (since < min_interval_ms) {
        // A clock that stepped back would otherwise ask for a wait longer than the interval.
        return {false, std::min(min_interval_ms, min_interval_ms - since)};
      }
    }
  }
  auto put = db.prepare(
      "INSERT OR REPLACE INTO email_codes (email, salt, hash, sent_at, expires_at, wrong_tries) "
      "VALUES (?, ?, ?, ?, ?, 0)");
  put->bind(1, code.email).bind(2, code.salt).bind(3, code.hash).bind(4, code.sent_at);
  put->bind(5, code.expires_at);
  put->run();
  transaction.commit();
  return {true, 0};
}

// Matching on the hash as well leaves a row alone once a newer send has replaced its code.
void drop_email_code(sqlite::Connection& db, const std::string& email, const std::string& hash) {
  auto drop = db.prepare("DELETE FROM email_codes WHERE email = ? AND hash = ?");
  drop->bind(1, email).bind(2, hash);
  drop->run();
}

CodeRedemption redeem_email_code(sqlite::Connection& db, const std::string& email,
                                 const std::function<bool(const EmailCode&)>& matches,
                                 int max_wrong_tries, const User& if_new, const TokenGrant& token,
                                 std::int64_t now) {
  Transaction transaction(db, Transaction::Kind::kWrite);
  EmailCode code;
  {
    // The block ends the lease before any DELETE or UPDATE runs on the same connection.
    auto query = db.prepare(
        "SELECT salt, hash, sent_at, expires_at, wrong_tries FROM email_codes WHERE email = ?");
    query->bind(1, email);
    if (!query->step()) return CodeRedemption{};  // outcome kNoCode
    code = {email,           query->text(0),  query->text(1),
            query->int64(2), query->int64(3), static_cast<int>(query->int64(4))};
  }
  auto drop = [&] {
    auto statement = db.prepare("DELETE FROM email_codes WHERE email = ?");
    statement->bind(1, email);
    statement->run();
  };
  CodeRedemption result;
  // This check comes before expiry, so a voided row past expires_at also answers kNoCode and is
  // not dropped here; the purge removes it.
  if (code.wrong_tries >= max_wrong_tries) {
    return result;  // voided by wrong tries: outcome kNoCode, the row kept for its send time
  } else if (now >= code.expires_at) {
    drop();
    result.outcome = CodeRedemption::Outcome::kExpired;
  } else if (matches(code)) {
    drop();
    // This runs in the same transaction as the drop, so if it throws, the code is kept as well.
    auto [user, created] = find_or_create_user(db, if_new, now);
    insert_token(db, user.key, token, now);
    result = {CodeRedemption::Outcome::kSignedIn, 0, user, created};
  } else {
    // A voided code stays until it expires: its send time is what holds the next send back,
    // so running out of tries must not lift the wait.
    const int wrong = code.wrong_tries + 1;
    auto count = db.prepare("UPDATE email_codes SET wrong_tries = ? WHERE email = ?");
    count->bind(1, wrong).bind(2, email);
    count->run();
    result.outcome = CodeRedemption::Outcome::kWrong;
    // With max_wrong_tries 5 and 4 earlier misses, wrong is 5 and tries_left 0; the next call
    // takes the voided branch.
    result.tries_left = std::max(0, max_wrong_tries - wrong);
  }
  transaction.commit();
  return result;
}

// `<=` matches redeem's `now >= expires_at`, so purging agrees with what redemption treats as
// expired.
void delete_expired_email_codes(sqlite::Connection& db, std::int64_t now) {
  auto codes = db.prepare("DELETE FROM email_codes WHERE expires_at <= ?");
  codes->bind(1, now);
  codes->run();
}

}  // namespace velmora::server::queries
