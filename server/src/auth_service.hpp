#pragma once

#include <atomic>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "clock.hpp"
#include "mailer.hpp"
#include "rate_limiter.hpp"
#include "store.hpp"

namespace velmora::server {

using Json = nlohmann::json;

struct AuthPolicy {
  std::int64_t code_ttl_ms = 10 * 60 * 1000;
  std::int64_t code_interval_ms = 60 * 1000;
  int max_wrong_tries = 5;
  // Codes mailed to one address in an hour, however many clients ask for them.
  int codes_per_address_per_hour = 10;
  std::int64_t token_ttl_ms = 30LL * 24 * 60 * 60 * 1000;
  std::int64_t qr_ttl_ms = 120 * 1000;
  // A session confirmed just before it expired can still be picked up by the next poll.
  std::int64_t qr_claim_grace_ms = 60 * 1000;
};

// The trimmed, lower-cased address, or nullopt when it is not a plain address we can mail.
std::optional<std::string> normalize_email(std::string_view text);

// Sign-in by e-mail code and by QR code, and the bearer tokens they grant. Each method takes
// the request's JSON object and returns the answer's `data`, or throws ApiError.
class AuthService {
 public:
  AuthService(Store& store, Mailer& mailer, Clock clock, AuthPolicy policy = {});

  // The origin of the confirmation page that QR codes point to.
  void set_public_origin(std::string origin) { public_origin_ = std::move(origin); }

  Json send_email_code(const Json& body);
  Json email_login(const Json& body);
  // The user of a live token; nullopt for anything else, control characters included.
  std::optional<User> authenticate(std::string_view token);

  // `requested_from` and `app` describe the asking client on the confirmation page.
  Json create_qr_session(std::string_view requested_from = {}, std::string_view app = {});
  Json qr_status(const Json& body);
  // The signed-in user on the phone claims the scanned code and learns what it would sign in.
  // Only that user may then confirm or cancel it.
  Json scan_qr(const Json& body, const User& user);
  Json confirm_qr(const Json& body, const User& user);
  Json cancel_qr(const Json& body, const User& user);

  // Opening the confirmation page marks its session scanned.
  enum class QrPage { kOpen, kExpired, kDone, kUnknown };
  QrPage open_qr_page(const std::string& key);

 private:
  Json signed_in_answer(const User& user, const std::string& token, bool new_user) const;
  void purge_now_and_then(std::int64_t now);
  // Moves a session its scanner `user` decided on, or throws why it cannot.
  void decide_qr(const Json& body, const User& user, QrState decision);
  // Throws the ApiError that says why a scan, confirmation or cancellation did not happen.
  [[noreturn]] static void refuse_qr_step(const std::optional<QrSession>& session,
                                          std::int64_t now);

  Store& store_;
  Mailer& mailer_;
  Clock clock_;
  AuthPolicy policy_;
  std::string public_origin_;
  RateLimiter codes_per_address_;
  std::atomic<std::int64_t> last_purge_{0};
};

}  // namespace velmora::server
