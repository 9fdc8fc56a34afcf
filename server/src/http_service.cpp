#include "http_service.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "api_error.hpp"
#include "control_characters.hpp"
#include "download_answer.hpp"
#include "json_body.hpp"
#include "qr_page.hpp"
#include "releases.hpp"
#include "sync_contract.hpp"
#include "sync_domains.hpp"
#include "sync_rules.hpp"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "0.0.0"
#endif

namespace velmora::server {
namespace {

using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kAllowedHeaders =
    "Authorization, Content-Type, Accept, X-App-Version-Name, X-App-Version-Code, "
    "X-App-Channel, X-App-Platform";
// cpp-httplib listens with a backlog of 5; a burst of new connections beyond that would wait
// for SYN retries, so the queue is widened once bound.
constexpr int kListenBacklog = 1024;
constexpr std::size_t kMaxPageLimit = 100'000;
// Far above what a browser or the desktop sends (about fifteen headers, a few KB). cpp-httplib
// caps each header line at 8 KB but not their number, and reads them all before any handler
// runs, so these refuse the request but cannot spare the memory its headers took.
constexpr std::size_t kMaxHeaderCount = 100;
constexpr std::size_t kMaxHeaderBytes = 64 << 10;
// Kept buffers: enough for the request bodies and answer pieces of a busy moment (at most
// 32 MiB in all).
constexpr std::size_t kIdleBuffers = 32;
constexpr std::size_t kMaxKeptBufferBytes = DownloadAnswer::kBufferBytes;
constexpr std::size_t kUploadsPerUser = 1;

// Places in each work gate: enough to keep every core busy while some handlers wait on the
// disk, few enough that the upload writer still gets a good share of a core.
std::size_t gate_width() { return std::max(4u, 2 * std::thread::hardware_concurrency()); }

// When the current request started, for the log line (requests run on one thread each).
thread_local std::chrono::steady_clock::time_point t_request_start{};

// Moves the text into the response (Response::set_content would copy it).
void send_json_text(Response& response, int status, std::string text) {
  response.status = status;
  response.body = std::move(text);
  const auto [first, last] = response.headers.equal_range("Content-Type");
  response.headers.erase(first, last);
  response.set_header("Content-Type", kJsonType);
}

// Sends answer text straight from its pooled pieces, which go back to the pool once sent.
void send_answer(Response& response, AnswerText answer) {
  response.status = 200;
  const std::size_t length = answer.size;
  auto text = std::make_shared<const AnswerText>(std::move(answer));
  response.set_content_provider(
      length, kJsonType, [text](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        std::size_t start = 0;  // of the current piece within the whole text
        for (const AnswerText::Piece& piece : text->pieces) {
          const std::string_view piece_text = piece.text();
          const std::size_t end = start + piece_text.size();
          if (offset < end) {
            if (!sink.write(piece_text.data() + (offset - start), end - offset)) return false;
            offset = end;
          }
          start = end;
        }
        return true;
      });
}

void send_data(Response& response, const Json& data) {
  send_json_text(response, 200, Json{{"success", true}, {"message", ""}, {"data", data}}.dump());
}

void send_failure(Response& response, int status, const std::string& message) {
  send_json_text(response, status,
                 Json{{"success", false}, {"message", message}, {"data", nullptr}}.dump());
}

std::string status_message(int status, std::size_t max_body_bytes) {
  switch (status) {
    case 400:
      return "请求格式错误";
    case 401:
      return "未登录或登录已过期，请重新登录";
    case 403:
      return "没有访问权限";
    case 404:
      return "接口不存在";
    case 405:
      return "不支持的请求方法";
    case 413:
      return "请求体过大，上限为 " + std::to_string(max_body_bytes >> 20) + " MB";
    case 414:
      return "请求地址过长";
    case 429:
      return "请求过于频繁，请稍后再试";
    case 431:
      return "请求头过大";
    default:
      return status >= 500 ? "服务器内部错误" : "请求失败";
  }
}

// Runs a handler, turning every failure into the envelope: ApiError with its own status and
// message, anything else as 500 (logged, never shown).
template <typename Body>
void guarded(Response& response, Body&& body) {
  try {
    body();
  } catch (const ApiError& error) {
    send_failure(response, error.status(), error.what());
  } catch (const std::exception& error) {
    std::cerr << "request failed: " << error.what() << std::endl;
    send_failure(response, 500, "服务器内部错误");
  }
}

std::optional<std::int64_t> optional_cursor(const Request& request, const char* name) {
  if (!request.has_param(name)) return std::nullopt;
  const std::string text = request.get_param_value(name);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0 || value > 9e15 ||
      text.find_first_not_of("0123456789.") != std::string::npos) {
    throw bad_request(std::string(name) + " 参数无效");
  }
  return static_cast<std::int64_t>(std::floor(value));
}

std::optional<std::size_t> optional_limit(const Request& request) {
  const auto value = optional_cursor(request, "limit");
  if (!value) return std::nullopt;
  if (*value < 1 || static_cast<std::size_t>(*value) > kMaxPageLimit) {
    throw bad_request("limit 参数应在 1 到 " + std::to_string(kMaxPageLimit) + " 之间");
  }
  return static_cast<std::size_t>(*value);
}

std::string printable(std::string_view text) {
  std::string out;
  for (const unsigned char c : text.substr(0, 200)) {
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  return out;
}

std::string utc_now_text() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms));
  return text;
}

// Requests clients repeat on a timer: the QR sign-in dialog's status poll (every 2 s while it is
// open) and health checks. Logged only when asked for: they would bury the lines that matter,
// the sign-in codes the development mailbox prints among them. A poll that fails is news and
// is always logged.
bool is_routine_poll(const Request& request, const Response& response) {
  return response.status < 400 &&
         (request.path == "/api/auth/wechat-qr/status" || request.path == "/api/health");
}

// A header's whole value. Request::get_header_value passes it through a C string, so a NUL would
// end it early and hide what follows.
std::string whole_header(const Request& request, const char* name) {
  const auto found = request.headers.find(name);
  return found == request.headers.end() ? std::string() : found->second;
}

bool headers_too_large(const Request& request) {
  if (request.headers.size() > kMaxHeaderCount) return true;
  std::size_t bytes = 0;
  for (const auto& [name, value] : request.headers) bytes += name.size() + value.size() + 4;
  return bytes > kMaxHeaderBytes;
}

std::string bearer_token(const Request& request) {
  const std::string header = whole_header(request, "Authorization");
  constexpr std::string_view kScheme = "bearer ";
  if (header.size() <= kScheme.size()) return {};
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) return {};
  }
  const auto start = header.find_first_not_of(' ', kScheme.size());
  return start == std::string::npos ? std::string() : header.substr(start);
}

// How the asking app names itself, from the headers the desktop client sends with every call.
std::string app_of(const Request& request) {
  std::string app = request.get_header_value("X-App-Platform");
  const std::string version = request.get_header_value("X-App-Version-Name");
  if (!version.empty()) app += (app.empty() ? "" : " ") + version;
  return app;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

HttpService::HttpService(Settings settings, Store& store, Mailer& mailer, Clock clock,
                         std::ostream* log)
    : settings_(std::move(settings)),
      store_(store),
      clock_(clock),
      auth_(store, mailer, clock),
      log_(log),
      code_sends_(settings_.limits.code_sends, settings_.limits.window_ms),
      code_logins_(settings_.limits.code_logins, settings_.limits.window_ms),
      qr_creates_(settings_.limits.qr_creates, settings_.limits.window_ms),
      qr_polls_(settings_.limits.qr_polls, settings_.limits.window_ms),
      qr_confirms_(settings_.limits.qr_confirms, settings_.limits.window_ms),
      buffers_(kIdleBuffers, kMaxKeptBufferBytes),
      read_gate_(gate_width()),
      upload_gate_(gate_width()),
      uploads_per_user_(kUploadsPerUser) {
  const int threads = settings_.threads;
  server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_.set_payload_max_length(settings_.max_body_bytes);
  server_.set_keep_alive_max_count(1000);
  // A response goes out as headers then body; with Nagle's algorithm the second write waits
  // for the client's delayed ACK (tens of milliseconds) on every request.
  server_.set_tcp_nodelay(true);
  server_.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
  server_.set_socket_options([this](socket_t socket) {
    httplib::default_socket_options(socket);
    listen_socket_ = socket;
  });
  if (!settings_.releases_dir.empty() &&
      !server_.set_mount_point("/releases", settings_.releases_dir)) {
    throw std::runtime_error("releases folder not found: " + settings_.releases_dir);
  }
  if (!settings_.ui_dir.empty() && !server_.set_mount_point("/", settings_.ui_dir)) {
    throw std::runtime_error("UI folder not found: " + settings_.ui_dir);
  }
  install_routes();
}

HttpService::~HttpService() { stop(); }

int HttpService::bind() {
  int port = settings_.listen_port;
  if (port == 0) {
    port = server_.bind_to_any_port(settings_.listen_host);
    if (port < 0) port = 0;
  } else if (!server_.bind_to_port(settings_.listen_host, port)) {
    port = 0;
  }
  if (port == 0) {
    throw std::runtime_error("cannot listen on " + settings_.listen_host + ":" +
                             std::to_string(settings_.listen_port));
  }
  if (listen_socket_ >= 0) ::listen(listen_socket_, kListenBacklog);
  const bool ipv6 = settings_.listen_host.find(':') != std::string::npos;
  public_origin_ = !settings_.public_origin.empty()
                       ? settings_.public_origin
                       : "http://" +
                             (ipv6 ? "[" + settings_.listen_host + "]" : settings_.listen_host) +
                             ":" + std::to_string(port);
  auth_.set_public_origin(public_origin_);
  return port;
}

bool HttpService::run() { return server_.listen_after_bind(); }

void HttpService::stop() { server_.stop(); }

std::string HttpService::client_address(const Request& request) const {
  if (settings_.trust_forwarded_for) {
    // The proxy appends the address it saw; earlier entries are the client's own claims.
    const std::string forwarded = request.get_header_value("X-Forwarded-For");
    const auto comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    const auto first = last.find_first_not_of(' ');
    if (first != std::string::npos)
      return last.substr(first, last.find_last_not_of(' ') - first + 1);
  }
  return request.remote_addr;
}

bool HttpService::origin_allowed(const std::string& origin) const {
  for (const std::string& allowed : settings_.cors_origins) {
    if (allowed == "*" || allowed == origin) return true;
  }
  return false;
}

void HttpService::check_rate(RateLimiter& limiter, const Request& request) {
  if (!limiter.allow(client_address(request), clock_())) {
    throw ApiError(429, "请求过于频繁，请稍后再试");
  }
}

User HttpService::require_user(const Request& request) {
  const std::string token = bearer_token(request);
  if (token.empty()) throw ApiError(401, "未登录，请先登录");
  auto user = auth_.authenticate(token);
  if (!user) throw ApiError(401, "登录已过期，请重新登录");
  return *user;
}

void HttpService::log_request(const Request& request, const Response& response) {
  if (!log_) return;
  std::string took = "-";
  if (t_request_start != std::chrono::steady_clock::time_point{}) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                t_request_start)
                          .count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1fms", ms);
    took = text;
    t_request_start = {};
  }
  if (!settings_.log_polls && is_routine_poll(request, response)) return;
  // The path only: queries may carry keys, and headers carry tokens.
  const std::string line = utc_now_text() + " " + printable(client_address(request)) + " " +
                           printable(request.method) + " " + printable(request.path) + " " +
                           std::to_string(response.status) + " " + took;
  std::lock_guard lock(log_mutex_);
  *log_ << line << '\n' << std::flush;
}

std::optional<BufferPool::Buffer> HttpService::read_body(const Request& request, Response& response,
                                                         const httplib::ContentReader& read) {
  const std::string declared = request.get_header_value("Content-Length");
  const std::size_t expected =
      declared.empty() ? 0
                       : std::min<std::size_t>(std::strtoull(declared.c_str(), nullptr, 10),
                                               settings_.max_body_bytes);
  BufferPool::Buffer body = buffers_.take(expected);
  // A body of unknown length (chunked, or compressed: the declared length is not what arrives)
  // gets room for the largest allowed at once: untouched room costs no memory, while growing by
  // doubling would copy it over and over and leave each smaller block behind in the allocator,
  // about twice the limit in all.
  const bool length_unknown = declared.empty() || request.has_header("Content-Encoding");
  body->reserve(length_unknown ? settings_.max_body_bytes : expected);
  // cpp-httplib checks only a declared Content-Length against its limit: chunked bodies and the
  // output of its decompressor come here unchecked, so the limit is kept on what arrives, and
  // returning false stops the reading (and any decompression) at once.
  bool too_large = false;
  const bool complete = read([&](const char* data, std::size_t size) {
    if (size > settings_.max_body_bytes - body->size()) {
      too_large = true;
      return false;
    }
    body->append(data, size);
    return true;
  });
  if (complete) return body;
  const int status = too_large || response.status == 413 ? 413 : 400;
  send_failure(response, status, status_message(status, settings_.max_body_bytes));
  // The rest of the body is still on its way; the connection cannot carry another request.
  response.set_header("Connection", "close");
  return std::nullopt;
}

std::optional<User> HttpService::signed_in_user(const Request& request, Response& response) {
  std::optional<User> user;
  guarded(response, [&] { user = require_user(request); });
  return user;
}

void HttpService::post(const std::string& path, PostHandler handler) {
  server_.Post(path, [this, handler](const Request& request, Response& response,
                                     const httplib::ContentReader& read) {
    if (const auto body = read_body(request, response, read)) handler(request, **body, response);
  });
  post_routes_.emplace(path, std::move(handler));
}

void HttpService::user_post(const std::string& path, UserPostHandler handler) {
  server_.Post(path, [this, handler](const Request& request, Response& response,
                                     const httplib::ContentReader& read) {
    const auto user = signed_in_user(request, response);
    if (!user) {
      // Refused unread: the connection cannot carry another request after it.
      response.set_header("Connection", "close");
      return;
    }
    if (const auto body = read_body(request, response, read)) {
      handler(request, *user, **body, response);
    }
  });
  post_routes_.emplace(
      path, [this, handler](const Request& request, const std::string& body, Response& response) {
        if (const auto user = signed_in_user(request, response)) {
          handler(request, *user, body, response);
        }
      });
}

void HttpService::install_routes() {
  server_.set_logger(
      [this](const Request& request, const Response& response) { log_request(request, response); });

  server_.set_pre_routing_handler([this](const Request& request, Response& response) {
    t_request_start = std::chrono::steady_clock::now();
    if (headers_too_large(request)) {
      send_failure(response, 431, status_message(431, settings_.max_body_bytes));
      response.set_header("Connection", "close");
      return HandlerResponse::Handled;
    }
    if (has_control_characters(request.path)) {
      // A NUL would end the path early wherever it is read as a C string.
      send_failure(response, 400, "请求地址含有控制字符");
      return HandlerResponse::Handled;
    }
    if (request.method == "POST" && !request.has_header("Content-Length") &&
        !request.has_header("Transfer-Encoding")) {
      // Such a request has no body, but cpp-httplib would wait for one until its read timeout;
      // answer it at once.
      const auto route = post_routes_.find(request.path);
      if (route == post_routes_.end()) {
        send_failure(response, 404, "接口不存在");
      } else {
        route->second(request, std::string(), response);
      }
      return HandlerResponse::Handled;
    }
    if (request.method != "OPTIONS") return HandlerResponse::Unhandled;
    const std::string origin = request.get_header_value("Origin");
    if (origin.empty()) {
      response.status = 204;
      response.set_header("Allow", "GET, POST, OPTIONS");
    } else if (!origin_allowed(origin)) {
      send_failure(response, 403, "不允许的跨域来源");
    } else {
      response.status = 204;
      response.set_header("Access-Control-Allow-Origin", origin);
      response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      response.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
      response.set_header("Access-Control-Max-Age", "600");
      response.set_header("Vary", "Origin");
    }
    return HandlerResponse::Handled;
  });

  server_.set_post_routing_handler([this](const Request& request, Response& response) {
    const std::string origin = request.get_header_value("Origin");
    if (!origin.empty() && origin_allowed(origin) &&
        !response.has_header("Access-Control-Allow-Origin")) {
      response.set_header("Access-Control-Allow-Origin", origin);
      response.set_header("Vary", "Origin");
    }
  });

  server_.set_error_handler(
      httplib::Server::HandlerWithResponse([this](const Request&, Response& response) {
        if (!response.body.empty()) return HandlerResponse::Unhandled;  // already an envelope
        send_failure(response, response.status,
                     status_message(response.status, settings_.max_body_bytes));
        return HandlerResponse::Handled;
      }));

  server_.set_exception_handler([](const Request&, Response& response, std::exception_ptr) {
    send_failure(response, 500, "服务器内部错误");
  });

  // Sign-in.
  auto json_post = [this](const char* path, RateLimiter* limiter,
                          std::function<Json(const Json&)> handler) {
    post(path, [this, limiter, handler](const Request& request, const std::string& body,
                                        Response& response) {
      guarded(response, [&] {
        if (limiter) check_rate(*limiter, request);
        send_data(response, handler(parse_json_object(body)));
      });
    });
  };
  json_post("/api/auth/send-email-code", &code_sends_,
            [this](const Json& body) { return auth_.send_email_code(body); });
  json_post("/api/auth/email-login", &code_logins_,
            [this](const Json& body) { return auth_.email_login(body); });
  json_post("/api/auth/wechat-qr/status", &qr_polls_,
            [this](const Json& body) { return auth_.qr_status(body); });
  post("/api/auth/wechat-qr/sessions",
       [this](const Request& request, const std::string&, Response& response) {
         guarded(response, [&] {
           check_rate(qr_creates_, request);
           send_data(response, auth_.create_qr_session(client_address(request), app_of(request)));
         });
       });
  // The phone's steps, each by its signed-in user.
  using QrStep = Json (AuthService::*)(const Json&, const User&);
  for (const auto& [path, step] :
       {std::pair<const char*, QrStep>{"/api/auth/wechat-qr/scan", &AuthService::scan_qr},
        {"/api/auth/wechat-qr/confirm", &AuthService::confirm_qr},
        {"/api/auth/wechat-qr/cancel", &AuthService::cancel_qr}}) {
    user_post(path, [this, step](const Request& request, const User& user, const std::string& body,
                                 Response& response) {
      guarded(response, [&] {
        check_rate(qr_confirms_, request);
        send_data(response, (auth_.*step)(parse_json_object(body), user));
      });
    });
  }
  server_.Get("/qr-login", [this](const Request& request, Response& response) {
    guarded(response, [&] {
      const auto state = auth_.open_qr_page(request.get_param_value("key"));
      response.set_header("Content-Security-Policy", kQrPageSecurityPolicy);
      response.set_header("Referrer-Policy", "no-referrer");
      response.set_header("Cache-Control", "no-store");
      response.set_content(qr_confirm_page(state), "text/html; charset=utf-8");
    });
  });

  // Sync.
  for (const SyncDomain& domain : sync_domains()) {
    server_.Get(domain.path, [this, &domain](const Request& request, Response& response) {
      guarded(response, [&] {
        const WorkGate::Pass pass(read_gate_);
        const User user = require_user(request);
        const std::int64_t after = optional_cursor(request, "last_sync_time").value_or(0);
        const auto limit = optional_limit(request);
        DownloadAnswer answer(domain, buffers_);
        const DownloadPage page = store_.download(
            user.key, domain.collections, after, limit,
            [&](const RecordView& record) { answer.add(record.collection, record.body); });
        const std::int64_t now = clock_();
        const std::int64_t cursor =
            page.has_more ? page.last_stamp
                          : resume_cursor(page.latest_stamp, after, now, settings_.sync_overlap_ms);
        const auto sync_time = domain.name == "sync" ? std::optional(now) : std::nullopt;
        const auto has_more = limit ? std::optional(page.has_more) : std::nullopt;
        send_answer(response, answer.finish(cursor, sync_time, has_more));
      });
    });
  }
  // Each upload call takes every known collection: the contract's lists say what a client sends
  // by each call, and the service need not hold it to them.
  for (const SyncDomain& call : sync_contract().uploads) {
    user_post(call.path, [this](const Request&, const User& user, const std::string& body,
                                Response& response) {
      guarded(response, [&] {
        // A user's uploads are written one after another anyway, by the single writer.
        const UserWorkBudget::Ticket ticket(uploads_per_user_, user.key);
        WorkGate::Pass pass(upload_gate_);
        const ParsedUpload upload = parse_upload(parse_ordered_json_object(body));
        pass.leave();  // the upload waits for its turn to be written, using no processor
        const UploadOutcome outcome = store_.upload(user.key, upload.records, clock_());
        send_data(
            response,
            {{"stored", outcome.stored}, {"stale", outcome.stale}, {"skipped", upload.skipped}});
      });
    });
  }

  // Updates.
  auto warn = [](const std::string& text) { std::cerr << text << std::endl; };
  server_.Get("/api/app-update/check", [this, warn](const Request& request, Response& response) {
    guarded(response, [&] {
      const UpdateQuery query =
          parse_update_query([&](const char* name) { return request.get_param_value(name); });
      const auto releases = load_releases(settings_.releases_dir, public_origin_, warn);
      send_data(response, update_check_answer(find_update(releases, query), query));
    });
  });
  server_.Get("/api/app-update/deskhost", [this, warn](const Request& request, Response& response) {
    guarded(response, [&] {
      const UpdateQuery query =
          parse_update_query([&](const char* name) { return request.get_param_value(name); });
      const auto releases = load_releases(settings_.releases_dir, public_origin_, warn);
      const auto offer = find_update(releases, query);
      if (!offer) {
        response.status = 204;
        return;
      }
      // The updater reads the feed object itself, not wrapped in the envelope.
      response.status = 200;
      send_json_text(response, 200, update_feed_answer(*offer).dump());
    });
  });

  server_.Get("/api/health", [](const Request&, Response& response) {
    send_data(response, {{"status", "ok"}, {"version", VELMORA_VERSION}});
  });

  // Anything else: the UI's own routes get its index page; the rest is not found.
  server_.Get(".*", [this](const Request& request, Response& response) {
    const auto index = std::filesystem::path(settings_.ui_dir) / "index.html";
    if (settings_.ui_dir.empty() || request.path.rfind("/api/", 0) == 0 ||
        !std::filesystem::is_regular_file(index)) {
      send_failure(response, 404, "接口不存在");
      return;
    }
    response.set_content(read_file(index), "text/html; charset=utf-8");
  });
}

}  // namespace velmora::server
