/*
 * Thin RAII wrappers over the SQLite C API. A Connection opens the database, caches one prepared
 * Statement per SQL text and hands it out through Query. A Statement binds, steps and reads
 * columns, and throws Error when a call fails. A Transaction begins when it is built and rolls
 * back in its destructor unless commit ran.
 */
#include "sqlite.hpp"

namespace velmora::server::sqlite {
namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw Error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  // Passing the length means the view need not end in a NUL; PERSISTENT suits statements the cache
  // keeps for the connection's whole life.
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &statement_, nullptr) != SQLITE_OK) {
    fail(db, "prepare");
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view may end right after bind.
  if (sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::int64_t>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

bool Statement::step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  fail(db_, "step");
}

// Steps once and ignores any row, so it suits statements that return no rows.
void Statement::run() { step(); }

void Statement::reset() {
  sqlite3_reset(statement_);
  // sqlite3_reset alone keeps the old bindings; clearing them stops values from the last use
  // leaking into the next.
  sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(statement_, column); }

std::string Statement::text(int column) const { return std::string(text_view(column)); }

std::string_view Statement::text_view(int column) const {
  // Calling column_text before column_bytes keeps the length in step with the text. The view lasts
  // only until the next step or reset, and NULL reads as empty, so is_null tells the two apart.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (!data) return {};
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

Connection::Connection(const std::string& path, const char* vfs) {
  // NOMUTEX leaves out SQLite's own locking, so two threads must never use one Connection at the
  // same time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, vfs) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A handle is usually returned even when the open fails, and it still has to be closed.
    sqlite3_close(db_);
    throw Error("open " + path + ": " + message);
  }
  // Another process (a backup, the sqlite3 shell) may hold the lock briefly.
  sqlite3_busy_timeout(db_, 5000);
}

Connection::~Connection() {
  // Cached statements are finalised first, because closing while statements are still open fails
  // with SQLITE_BUSY.
  statements_.clear();
  sqlite3_close(db_);
}

void Connection::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw Error(std::string("exec: ") + text);
  }
}

Query Connection::prepare(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    found = statements_.emplace(sql, std::make_unique<Statement>(db_, sql)).first;
  }
  return Query(*found->second);
}

int Connection::changes() const { return sqlite3_changes(db_); }

void Connection::on_commit(std::function<void(int log_pages)> committed) {
  on_commit_ = std::move(committed);
  // In WAL mode the hook runs after each commit with the log's page count; calling this again
  // replaces the callback.
  sqlite3_wal_hook(db_, &Connection::committed_to_log, this);
}

void Connection::checkpoint() {
  const int result =
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (result != SQLITE_OK) fail(db_, "checkpoint");
}

int Connection::committed_to_log(void* self, sqlite3*, const char*, int log_pages) {
  static_cast<Connection*>(self)->on_commit_(log_pages);
  return SQLITE_OK;
}

// Transactions and savepoints go through cached statements: every request opens one, and
// compiling the same few words again each time is measurable.
void Connection::run(const std::string& sql) { prepare(sql)->run(); }

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
  // IMMEDIATE takes the write lock up front, so two writers never deadlock upgrading a read.
  connection_.run(kind == Kind::kWrite ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    connection_.run("ROLLBACK");
  } catch (const Error&) {
    // The connection already rolled back (for example after SQLITE_FULL); nothing is left open.
  }
}

void Transaction::commit() {
  connection_.run("COMMIT");
  // open_ is cleared only after COMMIT succeeds, so a commit that throws is still rolled back by
  // the destructor.
  open_ = false;
}

}  // namespace velmora::server::sqlite
