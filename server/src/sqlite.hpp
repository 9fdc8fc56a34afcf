#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora::server::sqlite {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One prepared statement. Values are only ever bound, never spliced into SQL text.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::string_view value);
  Statement& bind_null(int index);
  Statement& bind(int index, const std::optional<std::int64_t>& value);

  // True while a row is available; false once the statement is done.
  bool step();
  // Runs a statement that returns no rows.
  void run();
  void reset();

  std::int64_t int64(int column) const;
  std::string text(int column) const;
  std::string_view text_view(int column) const;  // valid until the next step or reset
  bool is_null(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// A cached statement in use: it is reset (its read snapshot released) when the lease ends.
class Query {
 public:
  explicit Query(Statement& statement) : statement_(statement) {}
  ~Query() { statement_.reset(); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  Statement* operator->() { return &statement_; }
  Statement& operator*() { return statement_; }

 private:
  Statement& statement_;
};

// One connection with a cache of its prepared statements.
class Connection {
 public:
  // `vfs` names the file layer to open the database through; null is SQLite's default.
  explicit Connection(const std::string& path, const char* vfs = nullptr);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const char* sql);
  // A cached statement with its bindings cleared. Each SQL text may be in use once at a time.
  Query prepare(const std::string& sql);
  // Runs one statement that returns no rows, through the cache.
  void run(const std::string& sql);
  int changes() const;
  // Takes over SQLite's own checkpoints, which run inside the commit that crosses the log's
  // limit: after each commit, `committed` is called with the log's size in pages instead.
  void on_commit(std::function<void(int log_pages)> committed);
  // Copies what it can of the write-ahead log into the database, waiting for no one (readers
  // still using older pages keep them in the log). The log starts over at the next write once
  // a checkpoint has copied all of it.
  void checkpoint();

 private:
  static int committed_to_log(void* self, sqlite3* db, const char* name, int log_pages);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
  std::function<void(int)> on_commit_;
};

// Rolls back unless committed, so an exception leaves nothing half-written.
class Transaction {
 public:
  enum class Kind { kRead, kWrite };
  Transaction(Connection& connection, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace velmora::server::sqlite
