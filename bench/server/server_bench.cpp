// velmora-server over loopback. The service runs as its own process (the velmora-server
// program this build made, or the one given with --server); the clients run here.
//
// 1. Bulk: upload N records in batches, then download them in pages of the same size, and
//    compare with SQLite's own bulk insert and select of the same JSON rows in this run.
// 2. Concurrency: C clients, each with its own account, loop for D seconds over an incremental
//    download from their cursor and a small upload; errors and latency percentiles.
//
//   velmora_server_bench [--records 100000] [--batch 1000] [--clients 200] [--duration 30]
//                        [--pause-ms 0] [--rounds 5] [--server PATH]
//
// The bulk part runs `rounds` times, each time SQLite alone and then the service on fresh
// databases, and reports the median of each figure and of the ratios: on a shared machine one
// pair alone can be skewed by whatever else runs.
// --duration 0 skips the concurrency part; --pause-ms gives each client a random pause of up
// to that long between rounds (0: back to back, the harshest load). Accounts are written into
// the database before the service starts (signing in is not what is measured). Figures only;
// nothing here asserts a timing.

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clock.hpp"
#include "json_body.hpp"
#include "secrets.hpp"
#include "sqlite.hpp"
#include "sqlite_store.hpp"

namespace {

using velmora::server::Json;
using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;
namespace srv = velmora::server;

#ifndef VELMORA_SERVER_BINARY
#define VELMORA_SERVER_BINARY "velmora-server"
#endif

struct Options {
  std::string server = VELMORA_SERVER_BINARY;
  int records = 100'000;
  int batch = 1'000;
  int clients = 200;
  int duration_s = 30;
  int pause_ms = 0;  // each client's pause between rounds, at random up to this
  int rounds = 5;    // bulk rounds, each service run next to a baseline run
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--server")
      options.server = argv[i + 1];
    else if (flag == "--records")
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

// The machine's load averages over 1, 5 and 15 minutes: figures from a busy machine read low.
std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Signed-in accounts written straight into a new database, one per address; their tokens.
std::vector<std::string> seed_accounts(const std::string& database,
                                       const std::vector<std::string>& emails) {
  srv::SqliteStore store(database);
  const auto now = srv::system_clock()();
  std::vector<std::string> tokens;
  for (const std::string& email : emails) {
    tokens.push_back(srv::random_token());
    store.sign_in(srv::User{0, srv::random_uuid(), email, "bench"},
                  srv::TokenGrant{srv::hash_secret(tokens.back()), now + 86'400'000}, now);
  }
  return tokens;
}

// The velmora-server program on a free loopback port, with its database and development
// mailbox in `folder`; its request log goes to a file there.
class ServerProcess {
 public:
  ServerProcess(const std::string& program, const TempFolder& folder, int threads)
      : log_path_(folder.file("server.log")) {
    std::vector<std::string> args = {program,
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--db",
                                     folder.file("bench.db"),
                                     "--mailbox",
                                     folder.file("mailbox.jsonl")};
    if (threads > 0) {
      args.push_back("--threads");
      args.push_back(std::to_string(threads));
    }
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
      std::cerr << "cannot start " << program << ": " << std::strerror(failed) << "\n";
      std::exit(1);
    }
    port_ = wait_for_port();
  }
  ~ServerProcess() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  int port() const { return port_; }

  // Processor time the service has used so far (user and system), in seconds.
  double cpu_seconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i >= 14) ticks += std::atof(field.c_str());  // utime, stime
    }
    return ticks / sysconf(_SC_CLK_TCK);
  }

 private:
  // The port from the line the service prints once it listens.
  int wait_for_port() {
    const std::string marker = "listening on http://127.0.0.1:";
    const auto deadline = SteadyClock::now() + std::chrono::seconds(15);
    while (SteadyClock::now() < deadline) {
      std::ifstream log(log_path_);
      for (std::string line; std::getline(log, line);) {
        const auto at = line.find(marker);
        if (at != std::string::npos) return std::atoi(line.c_str() + at + marker.size());
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        std::cerr << "the service exited before listening\n";
        std::exit(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::cerr << "the service did not start listening\n";
    std::exit(1);
  }

  std::string log_path_;
  pid_t pid_ = -1;
  int port_ = 0;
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

// One keep-alive connection to the service with libcurl, reading answers in large pieces as
// curl and browsers do. (cpp-httplib's client reads 4 KB per poll and recv, which on a large
// answer costs this side more than the service spends producing it.)
class HttpClient {
 public:
  HttpClient(int port, const std::string& token, long timeout_s)
      : base_("http://127.0.0.1:" + std::to_string(port)), curl_(curl_easy_init()) {
    headers_ = curl_slist_append(headers_, ("Authorization: Bearer " + token).c_str());
    headers_ = curl_slist_append(headers_, "Content-Type: application/json");
    headers_ = curl_slist_append(headers_, "Expect:");  // send bodies at once, no 100-continue
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &HttpClient::receive);
    curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, timeout_s);
  }
  ~HttpClient() {
    curl_easy_cleanup(curl_);
    curl_slist_free_all(headers_);
  }
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The HTTP status (0 when no answer came); the body goes into `answer`.
  int get(const std::string& path, std::string& answer) {
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    return perform(path, answer);
  }
  int post(const std::string& path, const std::string& body, std::string& answer) {
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    return perform(path, answer);
  }

 private:
  static std::size_t receive(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
  }
  int perform(const std::string& path, std::string& answer) {
    answer.clear();
    const std::string url = base_ + path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer);
    long status = 0;
    if (curl_easy_perform(curl_) != CURLE_OK) return 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
  }

  std::string base_;
  CURL* curl_;
  curl_slist* headers_ = nullptr;
};

// A download that must succeed, into `answer` (whose buffer is reused from page to page).
void fetch(HttpClient& client, const std::string& path, std::string& answer) {
  if (client.get(path, answer) != 200) {
    std::cerr << "download failed\n";
    std::exit(1);
  }
}

BulkFigures bulk_over_http(int port, const std::string& token,
                           const std::vector<std::string>& bodies, int batch) {
  HttpClient client(port, token, 120);
  BulkFigures figures;
  std::string answer;

  auto start = SteadyClock::now();
  for (std::size_t i = 0; i < bodies.size(); i += batch) {
    std::string body = R"({"event_records":[)";
    for (std::size_t j = i; j < std::min(bodies.size(), i + batch); ++j) {
      if (j > i) body += ',';
      body += bodies[j];
    }
    body += "]}";
    if (client.post("/api/sync/upload", body, answer) != 200) {
      std::cerr << "upload failed\n";
      std::exit(1);
    }
  }
  figures.upload_per_s = bodies.size() / Seconds(SteadyClock::now() - start).count();

  // Timed: the round trips and reading each page's cursor, into one receive buffer as a client
  // that handles a page before asking for the next. Counting each page's records (a JSON pass
  // of this client's) happens with the clock stopped, so the figure is the service's.
  SteadyClock::duration paged{};
  std::string page;
  std::size_t received = 0;
  std::int64_t cursor = 0;
  for (bool more = true; more;) {
    const auto page_start = SteadyClock::now();
    fetch(client,
          "/api/sync/download?limit=" + std::to_string(batch) +
              "&last_sync_time=" + std::to_string(cursor),
          page);
    const Tail tail = read_tail(page);
    paged += SteadyClock::now() - page_start;
    cursor = tail.cursor;
    more = tail.has_more;
    received += count_records(page);
  }
  figures.download_per_s = received / Seconds(paged).count();
  if (received != bodies.size()) std::cerr << "paged download returned " << received << "\n";

  start = SteadyClock::now();
  std::string everything;
  fetch(client, "/api/sync/download", everything);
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

// Processor time of this process (the clients) so far, in seconds.
double own_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void concurrency(const ServerProcess& server, const std::vector<std::string>& tokens,
                 int duration_s, int pause_ms) {
  const int port = server.port();
  const int clients = static_cast<int>(tokens.size());
  const double service_cpu_before = server.cpu_seconds();
  const double clients_cpu_before = own_cpu_seconds();
  std::vector<ClientStats> stats(clients);
  std::vector<std::thread> threads;
  const auto deadline = SteadyClock::now() + std::chrono::seconds(duration_s);
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      std::mt19937_64 random(c);
      HttpClient client(port, tokens[c], 10);
      std::string answer;
      // Each client edits a small set of its own todos, as a person does during a day.
      std::vector<std::string> ids;
      for (int i = 0; i < 20; ++i) ids.push_back(srv::random_uuid());
      std::int64_t cursor = 0;
      auto timed = [&](std::vector<double>& into, auto&& call) {
        const auto start = SteadyClock::now();
        const int status = call();
        into.push_back(
            std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
        if (status != 200) ++stats[c].errors;
        return status;
      };
      for (long round = 0; SteadyClock::now() < deadline; ++round) {
        const int download = timed(stats[c].download_ms, [&] {
          return client.get("/api/sync/download?last_sync_time=" + std::to_string(cursor), answer);
        });
        if (download == 200) cursor = read_tail(answer).cursor;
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
        const std::string body = Json{{"todos", todos}}.dump();
        timed(stats[c].upload_ms, [&] { return client.post("/api/sync/upload", body, answer); });
        if (pause_ms > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(random() % (pause_ms + 1)));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const double service_cpu = server.cpu_seconds() - service_cpu_before;
  const double clients_cpu = own_cpu_seconds() - clients_cpu_before;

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
  // Processor time per request does not depend on what else the machine runs; latency does.
  const double requests = std::max<std::size_t>(1, all.size());
  std::printf(
      "  processor time per request: service %.3f ms, clients %.3f ms "
      "(service %.2f cores, clients %.2f cores on average)\n",
      1000 * service_cpu / requests, 1000 * clients_cpu / requests, service_cpu / duration_s,
      clients_cpu / duration_s);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);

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
  std::printf("load average %s; service: %s\n", load_average().c_str(), options.server.c_str());
  std::printf("bulk: %d records (%.1f MB of JSON), batches of %d\n", options.records, bytes / 1e6,
              options.batch);

  std::vector<double> uploads, downloads, fulls, inserts, selects, upload_ratios, download_ratios;
  for (int round = 0; round < options.rounds; ++round) {
    TempFolder round_folder;
    const auto [insert_per_s, select_per_s] =
        bulk_in_sqlite(round_folder.file("baseline.db"), bodies, ids, options.batch);
    const auto tokens = seed_accounts(round_folder.file("bench.db"), {"bulk@example.com"});
    const ServerProcess server(options.server, round_folder, 0);
    const BulkFigures http = bulk_over_http(server.port(), tokens.front(), bodies, options.batch);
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
    std::vector<std::string> emails;
    for (int i = 0; i < options.clients; ++i)
      emails.push_back("c" + std::to_string(i) + "@example.com");
    const auto tokens = seed_accounts(folder.file("bench.db"), emails);
    // Each keep-alive connection holds a worker of the service; its default has room for 240.
    const int threads = options.clients + 16 > 256 ? options.clients + 16 : 0;
    const ServerProcess server(options.server, folder, threads);
    std::printf("load average %s\n", load_average().c_str());
    concurrency(server, tokens, options.duration_s, options.pause_ms);
  }
  std::printf("load average %s\n", load_average().c_str());
  return 0;
}
