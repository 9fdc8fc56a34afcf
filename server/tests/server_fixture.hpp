#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "http_service.hpp"
#include "mailer.hpp"
#include "settings.hpp"
#include "sqlite_store.hpp"

namespace velmora::server::testing {

using Json = nlohmann::json;

inline constexpr std::int64_t kStart = 1'750'000'000'000;  // 2025-06-15, a fixed "now"
inline constexpr std::int64_t kMinute = 60'000;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-srv-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

class FakeClock {
 public:
  std::int64_t now() const { return now_.load(); }
  void advance(std::int64_t ms) { now_ += ms; }
  void set(std::int64_t ms) { now_ = ms; }
  Clock clock() {
    return [this] { return now_.load(); };
  }

 private:
  std::atomic<std::int64_t> now_{kStart};
};

// The e-mail codes a development mailbox file holds, newest last, for one address.
inline std::vector<std::string> mailbox_codes(const std::string& path, const std::string& email) {
  std::vector<std::string> codes;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const Json mail = Json::parse(line);
    if (mail.at("email") == email) codes.push_back(mail.at("code"));
  }
  return codes;
}

struct Reply {
  int status = 0;
  Json json;  // null when the body is not JSON
  std::string body;
  httplib::Headers headers;

  // The first value of a response header, or "" when absent.
  std::string header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

// A real service on a loopback ephemeral port, with its own database and mailbox in a
// temporary folder and a clock the test moves.
class RunningServer {
 public:
  explicit RunningServer(const std::function<void(Settings&)>& adjust = {}) {
    settings_.listen_host = "127.0.0.1";
    settings_.listen_port = 0;
    settings_.database_path = dir_.file("velmora.db");
    settings_.mailbox_path = dir_.file("mailbox.jsonl");
    settings_.threads = 16;
    settings_.sync_overlap_ms = 0;  // exact cursors unless a test asks for the overlap
    if (adjust) adjust(settings_);
    store_ = std::make_unique<SqliteStore>(settings_.database_path);
    mailbox_ = std::make_unique<DevMailbox>(settings_.mailbox_path, clock_.clock(), nullptr);
    service_ = std::make_unique<HttpService>(settings_, *store_, *mailbox_, clock_.clock(), &log_);
    port_ = service_->bind();
    thread_ = std::thread([this] { service_->run(); });
    while (!service_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RunningServer() { stop(); }

  // Stops serving; afterwards the request log is complete and safe to read.
  void stop() {
    if (!thread_.joinable()) return;
    service_->stop();
    thread_.join();
  }

  int port() const { return port_; }
  FakeClock& clock() { return clock_; }
  SqliteStore& store() { return *store_; }
  const Settings& settings() const { return settings_; }
  const std::string& public_origin() const { return service_->public_origin(); }
  std::string log() const { return log_.str(); }
  const TempDir& dir() const { return dir_; }

  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    return client;
  }

  Reply post(const std::string& path, const std::string& body, const std::string& token = {},
             httplib::Headers headers = {}) const {
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto result = client().Post(path.c_str(), headers, body, "application/json");
    return to_reply(result);
  }
  Reply post(const std::string& path, const Json& body, const std::string& token = {}) const {
    return post(path, body.dump(), token);
  }
  Reply get(const std::string& path, const std::string& token = {},
            httplib::Headers headers = {}) const {
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return to_reply(client().Get(path.c_str(), headers));
  }

  std::vector<std::string> codes_for(const std::string& email) const {
    return mailbox_codes(settings_.mailbox_path, email);
  }

  // Signs in by e-mail code through the API (as a new or known address) and returns the token.
  std::string sign_in(const std::string& email) {
    const Reply sent =
        post("/api/auth/send-email-code", Json{{"email", email}, {"force_send", true}});
    EXPECT_EQ(sent.status, 200) << sent.body;
    clock_.advance(kMinute);  // so the next sign-in of the same address may send again
    const Reply login =
        post("/api/auth/email-login", Json{{"email", email}, {"code", codes_for(email).back()}});
    EXPECT_EQ(login.status, 200) << login.body;
    return login.json.at("data").at("token");
  }

 private:
  static Reply to_reply(const httplib::Result& result) {
    Reply reply;
    if (!result) {
      ADD_FAILURE() << "request failed: " << httplib::to_string(result.error());
      return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    reply.headers = result->headers;
    reply.json = Json::parse(result->body, nullptr, false);
    if (reply.json.is_discarded()) reply.json = nullptr;
    return reply;
  }

  TempDir dir_;
  FakeClock clock_;
  Settings settings_;
  std::ostringstream log_;
  std::unique_ptr<SqliteStore> store_;
  std::unique_ptr<DevMailbox> mailbox_;
  std::unique_ptr<HttpService> service_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace velmora::server::testing
