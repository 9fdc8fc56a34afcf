#pragma once

#include <httplib.h>

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>

#include "auth_service.hpp"
#include "buffer_pool.hpp"
#include "clock.hpp"
#include "mailer.hpp"
#include "rate_limiter.hpp"
#include "settings.hpp"
#include "store.hpp"
#include "user_work_budget.hpp"
#include "work_gate.hpp"

namespace velmora::server {

// The service's HTTP face: the API under /api/ with the {success, message, data} envelope,
// the QR confirmation page, the update feed, CORS, the request log and, when configured, the
// built UI and the release packages as static files.
class HttpService {
 public:
  // `log` receives one line per request (never a token, code or query), routine polls only
  // with Settings::log_polls; nullptr for silence.
  HttpService(Settings settings, Store& store, Mailer& mailer, Clock clock, std::ostream* log);
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Opens the listening socket and returns its port (the chosen one for port 0). Throws
  // std::runtime_error when the address cannot be bound.
  int bind();
  // Serves until stop(); returns false when serving failed.
  bool run();
  void stop();
  bool running() const { return server_.is_running(); }
  // The origin used in QR codes and download links (known once bound).
  const std::string& public_origin() const { return public_origin_; }

 private:
  void install_routes();
  // Registers a POST route. The body is read here rather than by cpp-httplib, which would
  // refuse any form-encoded body above 8 KB, grow its buffer chunk by chunk and hold chunked
  // and compressed bodies to no limit at all.
  using PostHandler =
      std::function<void(const httplib::Request&, const std::string& body, httplib::Response&)>;
  void post(const std::string& path, PostHandler handler);
  // A POST route for signed-in users: the token is checked before any of the body is read.
  using UserPostHandler = std::function<void(const httplib::Request&, const User&,
                                             const std::string& body, httplib::Response&)>;
  void user_post(const std::string& path, UserPostHandler handler);
  // The body, read up to the size limit in decompressed bytes; nullopt (with the failure
  // answered) when it is larger or cut short.
  std::optional<BufferPool::Buffer> read_body(const httplib::Request& request,
                                              httplib::Response& response,
                                              const httplib::ContentReader& read);
  // The signed-in user, or nullopt with the 401 answered.
  std::optional<User> signed_in_user(const httplib::Request& request, httplib::Response& response);
  void log_request(const httplib::Request& request, const httplib::Response& response);
  std::string client_address(const httplib::Request& request) const;
  bool origin_allowed(const std::string& origin) const;
  void check_rate(RateLimiter& limiter, const httplib::Request& request);
  User require_user(const httplib::Request& request);

  Settings settings_;
  Store& store_;
  Clock clock_;
  AuthService auth_;
  std::ostream* log_;
  std::mutex log_mutex_;
  std::string public_origin_;
  RateLimiter code_sends_;
  RateLimiter code_logins_;
  RateLimiter qr_creates_;
  RateLimiter qr_polls_;
  RateLimiter qr_confirms_;
  std::unordered_map<std::string, PostHandler> post_routes_;
  // Request bodies and download answers; declared before the server, which holds answers
  // being sent and so must go first.
  BufferPool buffers_;
  // Downloads and uploads work behind gates of their own, so that uploads, however heavy,
  // never take the places downloads need; and each user has one upload going at a time, so
  // one account cannot take all of the uploads' places either.
  WorkGate read_gate_;
  WorkGate upload_gate_;
  UserWorkBudget uploads_per_user_;
  int listen_socket_ = -1;
  httplib::Server server_;
};

}  // namespace velmora::server
