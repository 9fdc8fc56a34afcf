#include "sqlite_schema.hpp"

#include <string>

namespace velmora::server {
namespace {

using sqlite::Connection;
using sqlite::Transaction;

// The database's layout; PRAGMA user_version says which one a file has.
constexpr int kSchemaVersion = 3;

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
  user_key INTEGER,
  requested_from TEXT NOT NULL DEFAULT '',
  app TEXT NOT NULL DEFAULT ''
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

// Version 3 keeps what asked for each QR sign-in, for its confirmation page. Sessions live for
// minutes, so those of an older layout simply show nothing there.
constexpr const char* kQrRequestFromVersion2 = R"sql(
ALTER TABLE qr_sessions ADD COLUMN requested_from TEXT NOT NULL DEFAULT '';
ALTER TABLE qr_sessions ADD COLUMN app TEXT NOT NULL DEFAULT '';
)sql";

}  // namespace

int schema_version(Connection& db) {
  auto query = db.prepare("PRAGMA user_version");
  query->step();
  return static_cast<int>(query->int64(0));
}

void bring_schema_up_to_date(Connection& db) {
  Transaction transaction(db, Transaction::Kind::kWrite);
  const int version = schema_version(db);
  if (version == kSchemaVersion) return;
  if (version > kSchemaVersion) {
    throw sqlite::Error("the database was written by a newer version of velmora-server (schema " +
                        std::to_string(version) + ")");
  }
  // A new file gets every table here; an older one only what it lacks.
  db.exec(kOtherTables);
  if (version == 1) db.exec(kRecordsFromVersion1);
  if (version < 2) db.exec(kRecordsTable);
  if (version == 1) db.exec(kCopyRecordsFromVersion1);
  if (version == 1 || version == 2) db.exec(kQrRequestFromVersion2);
  db.exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  transaction.commit();
}

}  // namespace velmora::server
