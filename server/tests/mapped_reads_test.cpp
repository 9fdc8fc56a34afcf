#include "mapped_reads.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "server_fixture.hpp"
#include "sqlite.hpp"

namespace velmora::server::sqlite {
namespace {

using testing::TempDir;

// A body that can be told apart from any other row's, long enough that rows fill many pages.
std::string body_of(std::int64_t id) {
  std::string body = "row " + std::to_string(id) + ":";
  while (body.size() < 600) body += std::to_string(id * 7919 % 10007) + ",";
  return body;
}

std::unique_ptr<Connection> open_mapped(const std::string& path) {
  auto connection = std::make_unique<Connection>(path, mapped_reads_vfs());
  // A tiny cache, so that reads go to the file layer instead of being answered from memory.
  connection->exec("PRAGMA cache_size = 2");
  return connection;
}

// A new database in WAL mode with an empty table of rows.
std::unique_ptr<Connection> new_table(const std::string& path) {
  auto db = open_mapped(path);
  db->exec("PRAGMA journal_mode = WAL");
  db->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
  return db;
}

void add_rows(Connection& db, std::int64_t from, std::int64_t count) {
  Transaction transaction(db, Transaction::Kind::kWrite);
  for (std::int64_t id = from; id < from + count; ++id) {
    auto insert = db.prepare("INSERT INTO t (id, body) VALUES (?, ?)");
    insert->bind(1, id).bind(2, body_of(id));
    insert->run();
  }
  transaction.commit();
}

// How many rows there are, after checking that every body read is the one written.
std::int64_t checked_rows(Connection& db) {
  std::int64_t rows = 0;
  auto select = db.prepare("SELECT id, body FROM t ORDER BY id");
  while (select->step()) {
    EXPECT_EQ(select->text(1), body_of(select->int64(0)));
    ++rows;
  }
  return rows;
}

std::string single_text(Connection& db, const std::string& sql) {
  auto query = db.prepare(sql);
  return query->step() ? query->text(0) : "";
}

TEST(MappedReadsTest, ReadersSeeEachCommitWhileTheFilesGrowAndTheLogIsCutBack) {
  TempDir dir;
  const std::string path = dir.file("grow.db");
  auto writer = new_table(path);
  auto reader = open_mapped(path);
  ASSERT_EQ(checked_rows(*reader), 0);

  std::int64_t written = 0;
  for (int round = 0; round < 24; ++round) {
    add_rows(*writer, written, 150);
    written += 150;
    // Rounds alternate between reading fresh pages from the log, from the database after a
    // checkpoint, and from a log that was emptied to nothing and written again from its start.
    if (round % 3 == 1) writer->exec("PRAGMA wal_checkpoint(PASSIVE)");
    if (round % 3 == 2) writer->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_EQ(checked_rows(*reader), written) << "round " << round;
  }
}

TEST(MappedReadsTest, ADatabaseCutShorterIsReadRightAndMayGrowAgain) {
  TempDir dir;
  const std::string path = dir.file("shrink.db");
  auto writer = new_table(path);
  auto reader = open_mapped(path);
  add_rows(*writer, 0, 3000);
  writer->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  ASSERT_EQ(checked_rows(*reader), 3000);
  const auto full_size = std::filesystem::file_size(path);

  writer->exec("DELETE FROM t WHERE id >= 100");
  writer->exec("VACUUM");
  writer->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  ASSERT_LT(std::filesystem::file_size(path), full_size / 4);
  EXPECT_EQ(checked_rows(*reader), 100);

  add_rows(*writer, 5000, 3000);
  writer->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  EXPECT_EQ(checked_rows(*reader), 3100);
}

TEST(MappedReadsTest, AFileReplacedUnderTheSameNameIsReadAsItIsNow) {
  TempDir dir;
  const std::string path = dir.file("same-name.db");
  auto make = [](const std::string& at, const std::string& word) {
    auto db = open_mapped(at);
    db->exec("CREATE TABLE w (word TEXT)");
    auto insert = db->prepare("INSERT INTO w (word) VALUES (?)");
    insert->bind(1, word);
    insert->run();
  };

  make(path, "first");
  {
    auto db = open_mapped(path);
    EXPECT_EQ(single_text(*db, "SELECT word FROM w"), "first");
  }
  std::filesystem::remove(path);
  make(path, "second");  // with every handle of the first closed
  auto old_handle = open_mapped(path);
  EXPECT_EQ(single_text(*old_handle, "SELECT word FROM w"), "second");

  // And with a handle of the old file still open: each reads its own file.
  make(dir.file("next.db"), "third");
  std::filesystem::rename(dir.file("next.db"), path);
  auto new_handle = open_mapped(path);
  EXPECT_EQ(single_text(*new_handle, "SELECT word FROM w"), "third");
  EXPECT_EQ(single_text(*old_handle, "SELECT word FROM w"), "second");
}

// Closing one of two connections must not drop the locks the other holds (closing any
// descriptor of a file drops all of a process's locks on it). Without its lock, another process
// that opens and closes the database would take itself for the last user and remove the
// write-ahead log from under the connection still open here.
TEST(MappedReadsTest, ClosingOneConnectionKeepsTheOthersLockOnTheDatabase) {
  TempDir dir;
  const std::string path = dir.file("locks.db");
  auto kept = new_table(path);
  add_rows(*kept, 0, 10);
  {
    auto closed = open_mapped(path);
    EXPECT_EQ(checked_rows(*closed), 10);
  }
  EXPECT_EQ(checked_rows(*kept), 10);

  // Only another process sees this one's locks. The child asks whether it could lock the bytes
  // that every reader of a SQLite database keeps a shared lock on.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000002;  // the shared-lock bytes after SQLite's pending byte
    probe.l_len = 510;
    const bool held = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    _exit(held ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "this process no longer holds its lock on the database";
}

}  // namespace
}  // namespace velmora::server::sqlite
