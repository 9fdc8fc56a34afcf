#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

// Everything the service keeps, behind one interface so that another database can sit beside
// SQLite. Each call is one atomic step. The rules that decide are passed in (code checks) or
// shared (stamps, times); the last-writer rule is stated at `upload`.

struct User {
  std::int64_t key = 0;  // internal row key, never shown
  std::string id;        // public id (a UUID)
  std::string email;
  std::string nickname;
};

// A login token to be stored with the step that grants it. Only the hash is kept.
struct TokenGrant {
  std::string hash;
  std::int64_t expires_at = 0;
};

struct EmailCode {
  std::string email;
  std::string salt;
  std::string hash;
  std::int64_t sent_at = 0;
  std::int64_t expires_at = 0;
  int wrong_tries = 0;
};

struct CodeReservation {
  bool stored = false;
  std::int64_t retry_after_ms = 0;  // when not stored: time until another code may be sent
};

struct CodeRedemption {
  enum class Outcome { kSignedIn, kNoCode, kExpired, kWrong };
  Outcome outcome = Outcome::kNoCode;
  int tries_left = 0;  // after a wrong code; 0 means the code is now void
  User user;           // when signed in
  bool new_user = false;
};

enum class QrState { kWaiting, kScanned, kConfirmed, kClaimed, kCancelled };

struct QrSession {
  std::string poll_hash;  // hash of the id the desktop polls with
  std::string scan_hash;  // hash of the key inside the QR code
  QrState state = QrState::kWaiting;
  std::int64_t created_at = 0;
  std::int64_t expires_at = 0;
  // The signed-in scanner once the code is scanned; the confirming user from then on.
  std::optional<std::int64_t> user_key;
  // What asked for the sign-in, shown on the confirmation page: the client's address and the
  // app as it named itself.
  std::string requested_from;
  std::string app;
};

struct QrPoll {
  std::optional<QrSession> session;  // as it was before this poll
  std::optional<User> signed_in;     // set when this poll claimed a confirmed session
};

// One record of an upload, already checked: the whole record as JSON text.
struct IncomingRecord {
  std::string collection;
  std::string id;
  std::int64_t updated_at = 0;  // milliseconds; 0 for a record sent with 0
  std::string body;
};

struct UploadOutcome {
  int stored = 0;
  int stale = 0;  // older than the stored copy, left alone
};

// One record of a download as the store reads it. The views point into the database's own
// row buffer and are valid only during the call that receives them: answers are built straight
// from the rows, with no copy of each record in between.
struct RecordView {
  std::string_view collection;
  std::string_view body;
  std::int64_t stamp = 0;
};
using RecordSink = std::function<void(const RecordView&)>;

struct DownloadPage {
  std::size_t count = 0;        // records passed to the sink, in stamp order
  std::int64_t last_stamp = 0;  // stamp of the last of them (when count > 0)
  // The user's latest stamp in the same snapshot as the records: every change committed later
  // carries a larger stamp.
  std::int64_t latest_stamp = 0;
  bool has_more = false;  // a limit cut the page short
};

class Store {
 public:
  virtual ~Store() = default;

  // Users and tokens.
  virtual std::optional<User> user_by_email(const std::string& email) = 0;
  virtual std::optional<User> user_by_token(const std::string& token_hash, std::int64_t now) = 0;
  // Finds or creates the user and stores the token with it (used by tools and benchmarks; the
  // sign-in flows grant tokens inside their own steps).
  virtual User sign_in(const User& if_new, const TokenGrant& token, std::int64_t now) = 0;

  // E-mail codes: one live code per address.
  // Replaces the address's code unless the last one was sent less than `min_interval_ms` ago.
  virtual CodeReservation put_email_code(const EmailCode& code, std::int64_t min_interval_ms) = 0;
  // Removes the address's code if it is still the one with this hash (a failed delivery).
  virtual void drop_email_code(const std::string& email, const std::string& hash) = 0;
  // Checks a code in one step: a match consumes it, creates the user when new and stores the
  // token; a miss counts one wrong try and voids the code at `max_wrong_tries`. A voided code
  // answers kNoCode but stays until it expires, so the wait before the next send still holds.
  virtual CodeRedemption redeem_email_code(const std::string& email,
                                           const std::function<bool(const EmailCode&)>& matches,
                                           int max_wrong_tries, const User& if_new,
                                           const TokenGrant& token, std::int64_t now) = 0;

  // QR sessions.
  virtual void add_qr_session(const QrSession& session) = 0;
  virtual std::optional<QrSession> qr_session_by_scan(const std::string& scan_hash) = 0;
  // Moves an unexpired session from one of `from` to `to`; with `scanner`, only a session that
  // this user scanned.
  virtual bool move_qr_session(const std::string& scan_hash, const std::vector<QrState>& from,
                               QrState to, std::optional<std::int64_t> scanner,
                               std::int64_t now) = 0;
  // Records the user as the scanner of an unexpired, undecided session, unless another user
  // scanned it first; true when this user is its scanner.
  virtual bool scan_qr_session(const std::string& scan_hash, std::int64_t user_key,
                               std::int64_t now) = 0;
  // Reads a session by its poll hash; a confirmed one is claimed at most once, storing `token`
  // for its user, as long as it is claimed before `claim_until`.
  virtual QrPoll poll_qr_session(const std::string& poll_hash, const TokenGrant& token,
                                 std::int64_t claim_until_grace_ms, std::int64_t now) = 0;

  // Sync records, per user, collection and id.
  // Writes the records in order in one transaction. A record replaces the stored one of its id
  // when its `updated_at` is later or equal, or when either side has none (0); otherwise it is
  // stale and left out. Each written record gets the user's next stamp (next_stamp).
  virtual UploadOutcome upload(std::int64_t user_key, const std::vector<IncomingRecord>& records,
                               std::int64_t now) = 0;
  // Passes the records of `collections` whose stamp is above `after` to `sink`, oldest change
  // first, at most `limit` of them.
  virtual DownloadPage download(std::int64_t user_key, const std::vector<std::string>& collections,
                                std::int64_t after, std::optional<std::size_t> limit,
                                const RecordSink& sink) = 0;

  // Forgets expired codes, sessions and tokens.
  virtual void purge_expired(std::int64_t now) = 0;
};

}  // namespace velmora::server
