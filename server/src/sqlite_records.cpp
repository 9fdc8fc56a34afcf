#include "sqlite_records.hpp"

#include "sync_domains.hpp"
#include "sync_rules.hpp"

namespace velmora::server::queries {

using sqlite::Transaction;

UploadOutcome apply_upload(sqlite::Connection& db, std::int64_t user_key,
                           const std::vector<IncomingRecord>& records, std::int64_t now) {
  std::int64_t last_stamp = 0;
  {
    auto query = db.prepare("SELECT last_stamp FROM users WHERE key = ?");
    query->bind(1, user_key);
    if (!query->step()) throw sqlite::Error("upload for a missing user");
    last_stamp = query->int64(0);
  }
  UploadOutcome outcome;
  for (const IncomingRecord& record : records) {
    // The last writer by updated_at wins and a tie goes to the upload; a side without a time
    // (0) has no claim, as in the clients' own merge, so an undated record never blocks a
    // dated one. Decided in the statement itself: one lookup per record.
    const std::int64_t stamp = next_stamp(last_stamp, now);
    auto put = db.prepare(
        "INSERT INTO records (user_key, collection, id, updated_at, stamp, body) "
        "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_key, collection, id) DO UPDATE SET "
        "updated_at = excluded.updated_at, stamp = excluded.stamp, body = excluded.body "
        "WHERE excluded.updated_at <= 0 OR records.updated_at <= 0 "
        "OR excluded.updated_at >= records.updated_at");
    put->bind(1, user_key).bind(2, record.collection).bind(3, record.id);
    put->bind(4, record.updated_at).bind(5, stamp).bind(6, record.body);
    put->run();
    if (db.changes() == 0) {
      ++outcome.stale;
      continue;
    }
    last_stamp = stamp;
    ++outcome.stored;
  }
  if (outcome.stored > 0) {
    auto advance = db.prepare("UPDATE users SET last_stamp = ? WHERE key = ?");
    advance->bind(1, last_stamp).bind(2, user_key);
    advance->run();
  }
  return outcome;
}

DownloadPage download(sqlite::Connection& db, std::int64_t user_key,
                      const std::vector<std::string>& collections, std::int64_t after,
                      std::optional<std::size_t> limit, const RecordSink& sink) {
  // One read transaction: the records and the latest stamp come from the same snapshot, so a
  // write committed meanwhile is either in this page or stamped after `latest_stamp`.
  Transaction transaction(db, Transaction::Kind::kRead);
  DownloadPage page;
  {
    auto query = db.prepare("SELECT last_stamp FROM users WHERE key = ?");
    query->bind(1, user_key);
    if (query->step()) page.latest_stamp = query->int64(0);
  }
  if (!collections.empty()) {
    // Along the stamp order itself: through the id index every changed record would be looked
    // up and then sorted. The collections are checked here rather than in the SQL: the rows
    // are walked in stamp order either way and each one's collection is read for the answer,
    // while an IN list would cost a lookup of its own per row.
    auto query = db.prepare(
        "SELECT collection, body, stamp FROM records NOT INDEXED "
        "WHERE user_key = ? AND stamp > ? ORDER BY stamp");
    query->bind(1, user_key).bind(2, after);
    CollectionLookup asked(collections);
    while (query->step()) {
      const std::string_view collection = query->text_view(0);
      if (!asked.find(collection)) continue;
      if (limit && page.count == *limit) {
        page.has_more = true;
        break;
      }
      page.last_stamp = query->int64(2);
      sink(RecordView{collection, query->text_view(1), page.last_stamp});
      ++page.count;
    }
  }
  transaction.commit();
  return page;
}

}  // namespace velmora::server::queries
