// velmora-server over loopback.
//
// 1. Bulk: upload N records in batches, then download them in pages of the same size, and
//    compare with SQLite's own bulk insert and select of the same JSON rows in this run.
// 2. Concurrency: C clients, each with its own account, loop for D seconds over an incremental
//    download from their cursor and a small upload; errors and latency percentiles.
//
//   velmora_server_bench [--records 100000] [--batch 1000] [--clients 200] [--duration 30]
//                        [--pause-ms 0] [--rounds 3]
//
// The bulk part runs `rounds` times, each time SQLite alone and then the service on fresh
// databases, and reports the median of each figure and of the ratios: on a shared machine one
// pair alone can be skewed by whatever else runs.
// --duration 0 skips the concurrency part; --pause-ms gives each client a random pause of up
// to that long between rounds (0: back to back, the harshest load). Figures only; nothing here
// asserts a timing.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "http_service.hpp"
#include "mailer.hpp"
#include "secrets.hpp"
#include "settings.hpp"
#include "sqlite.hpp"
#include "sqlite_store.hpp"

namespace {

using velmora::server::Json;
using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;
namespace srv = velmora::server;

struct Options {
  int records = 100'000;
  int batch = 1'000;
  int clients = 200;
  int duration_s = 30;
  int pause_ms = 0;  // each client's pause between rounds, at random up to this
  int rounds = 3;    // bulk rounds, each service run next to a baseline run
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--records")
      options.records = value;
    else if (flag == "--batch")
      options.batch = value;
    else if (flag == "--clients")
      options.clients = value;
    else if (flag == "--duration")
      options.duration_s = value;
    else if (flag == "--pause-ms")
      options.pause_ms = value;
    else if (flag == "--rounds")
      options.rounds = std::max(1, value);
    else {
      std::cerr << "unknown option " << flag << "\n";
      std::exit(2);
    }
  }
  options.batch = std::max(1, options.batch);
  return options;
}

// An event record shaped like the heavy-user document's (about 330 bytes of JSON).
Json event_record(std::mt19937_64& random, std::int64_t base_time) {
  const std::int64_t start = base_time + static_cast<std::int64_t>(random() % 1'000'000'000);
  return {{"id", srv::random_uuid()},
          {"event_id", "event-" + std::to_string(random() % 40)},
          {"start_timestamp", start},
          {"end_timestamp", start + 1'800'000},
          {"property_values",
           Json{{"p-duration", std::to_string(random() % 120)}, {"p-note", "记录一下今天的状态"}}
               .dump()},
          {"status", "active"},
          {"created_at", start},
          {"updated_at", start}};
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The service in this process, on a loopback ephemeral port.
class LocalServer {
 public:
  LocalServer(const TempFolder& folder, int threads) {
    srv::Settings settings;
    settings.listen_port = 0;
    settings.database_path = folder.file("bench.db");
    settings.mailbox_path = folder.file("mailbox.jsonl");
    settings.threads = threads;
    store_ = std::make_unique<srv::SqliteStore>(settings.database_path);
    mailbox_ =
        std::make_unique<srv::DevMailbox>(settings.mailbox_path, srv::system_clock(), nullptr);
    service_ = std::make_unique<srv::HttpService>(settings, *store_, *mailbox_, srv::system_clock(),
                                                  nullptr);
    port_ = service_->bind();
    thread_ = std::thread([this] { service_->run(); });
    while (!service_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    service_->stop();
    thread_.join();
  }
  int port() const { return port_; }

  // A signed-in account, made directly in the store (the sign-in flow is not measured here).
  std::string new_token(const std::string& email) {
    const std::string token = srv::random_token();
    const auto now = srv::system_clock()();
    store_->sign_in(srv::User{0, srv::random_uuid(), email, "bench"},
                    srv::TokenGrant{srv::hash_secret(token), now + 86'400'000}, now);
    return token;
  }

 private:
  std::unique_ptr<srv::SqliteStore> store_;
  std::unique_ptr<srv::DevMailbox> mailbox_;
  std::unique_ptr<srv::HttpService> service_;
  int port_ = 0;
  std::thread thread_;
};

struct BulkFigures {
  double upload_per_s = 0;
  double download_per_s = 0;
  double full_download_per_s = 0;
};

// Counts the records of a download answer (objects inside its collections) in one pass
// without building a document. Used to check the answers, outside the timed part.
class RecordCounter : public nlohmann::json_sax<Json> {
 public:
  std::size_t records = 0;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    if (depth_ == 3) ++records;
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t&) override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  int depth_ = 0;
};

std::size_t count_records(const std::string& answer) {
  RecordCounter counter;
  if (!Json::sax_parse(answer, &counter)) {
    std::cerr << "download answer is not JSON\n";
    std::exit(1);
  }
  return counter.records;
}

// The cursor and paging flag of an answer. They follow every record, so the last occurrence of
// each key is the answer's own (inside record strings every quote is escaped).
struct Tail {
  std::int64_t cursor = 0;
  bool has_more = false;
};

Tail read_tail(const std::string& answer) {
  Tail tail;
  const std::string cursor_key = "\"last_sync_timestamp\":";
  const auto cursor = answer.rfind(cursor_key);
  if (cursor != std::string::npos) {
    tail.cursor = std::strtoll(answer.c_str() + cursor + cursor_key.size(), nullptr, 10);
  }
  const auto more = answer.rfind("\"has_more\":");
  tail.has_more = more != std::string::npos && answer.compare(more + 11, 4, "true") == 0;
  return tail;
}

// GET into one buffer sized from Content-Length, as a client that knows the length would.
std::string fetch(httplib::Client& client, const std::string& path,
                  const httplib::Headers& headers) {
  std::string body;
  int status = 0;
  auto result = client.Get(
      path.c_str(), headers,
      [&](const httplib::Response& response) {
        status = response.status;
        const std::string length = response.get_header_value("Content-Length");
        if (!length.empty()) body.reserve(std::strtoull(length.c_str(), nullptr, 10));
        return true;
      },
      [&](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
      });
  if (!result || status != 200) {
    std::cerr << "download failed\n";
    std::exit(1);
  }
  return body;
}

BulkFigures bulk_over_http(LocalServer& server, const std::vector<std::string>& bodies, int batch) {
  const std::string token = server.new_token("bulk@example.com");
  httplib::Client client("127.0.0.1", server.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as curl and browsers do
  client.set_read_timeout(120, 0);
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  BulkFigures figures;

  auto start = SteadyClock::now();
  for (std::size_t i = 0; i < bodies.size(); i += batch) {
    std::string body = R"({"event_records":[)";
    for (std::size_t j = i; j < std::min(bodies.size(), i + batch); ++j) {
      if (j > i) body += ',';
      body += bodies[j];
    }
    body += "]}";
    auto result = client.Post("/api/sync/upload", auth, body, "application/json");
    if (!result || result->status != 200) {
      std::cerr << "upload failed\n";
      std::exit(1);
    }
  }
  figures.upload_per_s = bodies.size() / Seconds(SteadyClock::now() - start).count();

  // Timed: the round trips and reading each page's cursor. The records are counted afterwards,
  // so the figure is the service's and not this client's JSON parser's.
  start = SteadyClock::now();
  std::vector<std::string> pages;
  std::int64_t cursor = 0;
  for (bool more = true; more;) {
    pages.push_back(fetch(client,
                          "/api/sync/download?limit=" + std::to_string(batch) +
                              "&last_sync_time=" + std::to_string(cursor),
                          auth));
    const Tail tail = read_tail(pages.back());
    cursor = tail.cursor;
    more = tail.has_more;
  }
  const double paged_s = Seconds(SteadyClock::now() - start).count();
  std::size_t received = 0;
  for (const auto& page : pages) received += count_records(page);
  figures.download_per_s = received / paged_s;
  if (received != bodies.size()) std::cerr << "paged download returned " << received << "\n";

  start = SteadyClock::now();
  const std::string everything = fetch(client, "/api/sync/download", auth);
  const double full_s = Seconds(SteadyClock::now() - start).count();
  figures.full_download_per_s = count_records(everything) / full_s;
  return figures;
}

// SQLite alone: the same rows inserted in the same batches and read back.
std::pair<double, double> bulk_in_sqlite(const std::string& path,
                                         const std::vector<std::string>& bodies,
                                         const std::vector<std::string>& ids, int batch) {
  srv::sqlite::Connection db(path);
  db.exec("PRAGMA journal_mode = WAL");
  srv::apply_connection_settings(db);
  db.exec("CREATE TABLE rows (id TEXT PRIMARY KEY, body TEXT NOT NULL)");
  auto start = SteadyClock::now();
  for (std::size_t i = 0; i < bodies.size(); i += batch) {
    srv::sqlite::Transaction transaction(db, srv::sqlite::Transaction::Kind::kWrite);
    for (std::size_t j = i; j < std::min(bodies.size(), i + batch); ++j) {
      auto insert = db.prepare("INSERT INTO rows (id, body) VALUES (?, ?)");
      insert->bind(1, ids[j]).bind(2, bodies[j]);
      insert->run();
    }
    transaction.commit();
  }
  const double insert_per_s = bodies.size() / Seconds(SteadyClock::now() - start).count();

  start = SteadyClock::now();
  std::size_t bytes = 0;
  std::size_t rows = 0;
  {
    auto select = db.prepare("SELECT body FROM rows");
    while (select->step()) {
      bytes += select->text(0).size();
      ++rows;
    }
  }
  const double select_per_s = rows / Seconds(SteadyClock::now() - start).count();
  if (bytes == 0) std::cerr << "nothing selected\n";
  return {insert_per_s, select_per_s};
}

struct ClientStats {
  std::vector<double> download_ms;
  std::vector<double> upload_ms;
  long errors = 0;
};

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0.0;
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

void concurrency(LocalServer& server, int clients, int duration_s, int pause_ms) {
  std::vector<std::string> tokens;
  for (int i = 0; i < clients; ++i)
    tokens.push_back(server.new_token("c" + std::to_string(i) + "@example.com"));
  std::vector<ClientStats> stats(clients);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  const auto deadline = SteadyClock::now() + std::chrono::seconds(duration_s);
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      std::mt19937_64 random(c);
      httplib::Client client("127.0.0.1", server.port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_connection_timeout(5, 0);
      client.set_read_timeout(10, 0);
      const httplib::Headers auth = {{"Authorization", "Bearer " + tokens[c]}};
      // Each client edits a small set of its own todos, as a person does during a day.
      std::vector<std::string> ids;
      for (int i = 0; i < 20; ++i) ids.push_back(srv::random_uuid());
      std::int64_t cursor = 0;
      auto timed = [&](std::vector<double>& into, auto&& call) {
        const auto start = SteadyClock::now();
        auto result = call();
        into.push_back(
            std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
        if (!result || result->status != 200) ++stats[c].errors;
        return result;
      };
      for (long round = 0; !stop && SteadyClock::now() < deadline; ++round) {
        auto download = timed(stats[c].download_ms, [&] {
          return client.Get(("/api/sync/download?last_sync_time=" + std::to_string(cursor)).c_str(),
                            auth);
        });
        if (download && download->status == 200) cursor = read_tail(download->body).cursor;
        Json todos = Json::array();
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        for (int i = 0; i < 3; ++i) {
          todos.push_back({{"id", ids[random() % ids.size()]},
                           {"name", "待办 " + std::to_string(round)},
                           {"is_completed", round % 2 == 0},
                           {"updated_at", now}});
        }
        timed(stats[c].upload_ms, [&] {
          return client.Post("/api/sync/upload", auth, Json{{"todos", todos}}.dump(),
                             "application/json");
        });
        if (pause_ms > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(random() % (pause_ms + 1)));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::vector<double> all, downloads, uploads;
  long errors = 0;
  for (const auto& s : stats) {
    downloads.insert(downloads.end(), s.download_ms.begin(), s.download_ms.end());
    uploads.insert(uploads.end(), s.upload_ms.begin(), s.upload_ms.end());
    errors += s.errors;
  }
  all = downloads;
  all.insert(all.end(), uploads.begin(), uploads.end());
  for (auto* v : {&all, &downloads, &uploads}) std::sort(v->begin(), v->end());
  std::printf(
      "concurrency: %d clients, %d s, pause %d ms between rounds: %zu requests (%.0f/s), "
      "errors %ld\n",
      clients, duration_s, pause_ms, all.size(), all.size() / double(duration_s), errors);
  std::printf("  latency p50 %.1f ms, p99 %.1f ms, max %.1f ms (target: errors 0, p99 < 100 ms)\n",
              percentile(all, 0.50), percentile(all, 0.99), all.empty() ? 0.0 : all.back());
  std::printf("  downloads p50 %.1f / p99 %.1f ms; uploads p50 %.1f / p99 %.1f ms\n",
              percentile(downloads, 0.5), percentile(downloads, 0.99), percentile(uploads, 0.5),
              percentile(uploads, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);

  std::mt19937_64 random(42);
  std::vector<std::string> bodies;
  std::vector<std::string> ids;
  for (int i = 0; i < options.records; ++i) {
    const Json record = event_record(random, 1'600'000'000'000);
    ids.push_back(record.at("id"));
    bodies.push_back(record.dump());
  }
  std::size_t bytes = 0;
  for (const auto& body : bodies) bytes += body.size();
  std::printf("bulk: %d records (%.1f MB of JSON), batches of %d\n", options.records, bytes / 1e6,
              options.batch);

  std::vector<double> uploads, downloads, fulls, inserts, selects, upload_ratios, download_ratios;
  for (int round = 0; round < options.rounds; ++round) {
    TempFolder round_folder;
    const auto [insert_per_s, select_per_s] =
        bulk_in_sqlite(round_folder.file("baseline.db"), bodies, ids, options.batch);
    LocalServer bulk_server(round_folder, 64);
    const BulkFigures http = bulk_over_http(bulk_server, bodies, options.batch);
    uploads.push_back(http.upload_per_s);
    downloads.push_back(http.download_per_s);
    fulls.push_back(http.full_download_per_s);
    inserts.push_back(insert_per_s);
    selects.push_back(select_per_s);
    upload_ratios.push_back(http.upload_per_s / insert_per_s);
    download_ratios.push_back(http.download_per_s / select_per_s);
  }
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  std::printf("  medians of %d rounds:\n", options.rounds);
  std::printf("  upload over HTTP    %9.0f records/s | SQLite bulk insert %9.0f/s | ratio %.2fx\n",
              median(uploads), median(inserts), median(upload_ratios));
  std::printf("  download over HTTP  %9.0f records/s | SQLite select      %9.0f/s | ratio %.2fx\n",
              median(downloads), median(selects), median(download_ratios));
  std::printf("  (one unpaged download of everything: %.0f records/s)\n", median(fulls));

  if (options.duration_s > 0) {
    TempFolder folder;
    LocalServer server(folder, std::max(64, options.clients + 16));
    concurrency(server, options.clients, options.duration_s, options.pause_ms);
  }
  return 0;
}
