/*
 * Runs email-code sign-in and QR-code sign-in, turning JSON request bodies into JSON answers or
 * throwing ApiError. AuthService reads time from an injected clock, keeps durable state in Store
 * and sends codes through Mailer. Raw codes, tokens and scan keys go only to clients, while Store
 * receives their hashes. Email sign-in takes two calls: send_email_code stores a salted code hash,
 * then email_login redeems it in one store call that can also create the user and grant a token.
 * For QR sign-in, the desktop calls create_qr_session and polls qr_status, while the phone goes
 * through open_qr_page, scan_qr, then confirm_qr or cancel_qr.
 */
#include "auth_service.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "api_error.hpp"
#include "control_characters.hpp"
#include "json_body.hpp"
#include "qr_image.hpp"
#include "secrets.hpp"

namespace velmora::server {
namespace {

constexpr std::int64_t kPurgeEveryMs = 60 * 1000;
constexpr std::int64_t kHourMs = 60 * 60 * 1000;
constexpr std::size_t kMaxNicknameLength = 32;

// Only letters, digits and this punctuation may appear in the part before '@'; the caller checks
// where dots sit.
bool is_local_char(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+/=?^_`{|}~.-").find(static_cast<char>(c)) !=
                                std::string_view::npos;
}

// Needs at least one dot and at most 253 bytes; each label is 1 to 63 letters, digits or hyphens
// and cannot start or end with a hyphen, so "mail.example.com" passes while "a..b", "host" and
// "-x.com" fail.
bool is_domain(std::string_view domain) {
  if (domain.empty() || domain.size() > 253 || domain.find('.') == std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  // Using <= lets a trailing dot set start to size(), which yields an empty last label and rejects
  // "example.com.".
  while (start <= domain.size()) {
    const auto dot = domain.find('.', start);
    const auto label = domain.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (const unsigned char c : label) {
      if (!std::isalnum(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;
}

// What a client says about itself, as the confirmation page may show it: printable ASCII (a cut
// can then never split a character) and short.
std::string shown_text(std::string_view text) {
  // The cut comes before filtering, so at most 80 bytes are examined and dropped bytes shorten the
  // result further.
  constexpr std::size_t kMaxShown = 80;
  std::string shown;
  for (const unsigned char c : text.substr(0, kMaxShown)) {
    if (c >= 0x20 && c < 0x7f) shown += static_cast<char>(c);
  }
  return shown;
}

// ceil(ms / 1000) as a JSON number, never negative.
std::int64_t whole_seconds(std::int64_t ms) { return (std::max<std::int64_t>(ms, 0) + 999) / 1000; }

User new_user_for(const std::string& email) {
  std::string nickname = email.substr(0, email.find('@'));
  if (nickname.size() > kMaxNicknameLength) nickname.resize(kMaxNicknameLength);
  return User{0, random_uuid(), email, nickname};
}

std::string required_email(const Json& body) {
  auto email = normalize_email(required_string(body, "email"));
  if (!email) throw bad_request("邮箱地址格式不正确");
  return *email;
}

}  // namespace

std::optional<std::string> normalize_email(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  // find_last_not_of cannot fail here, because a non-blank character was already found.
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  if (text.size() > 254) return std::nullopt;
  const auto at = text.find('@');
  if (at == 0 || at == std::string_view::npos || at > 64 ||
      text.find('@', at + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto local = text.substr(0, at);
  if (!std::all_of(local.begin(), local.end(), [](unsigned char c) { return is_local_char(c); }) ||
      local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) {
    return std::nullopt;
  }
  if (!is_domain(text.substr(at + 1))) return std::nullopt;
  std::string email(text);
  std::transform(email.begin(), email.end(), email.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return email;
}

// The per-address limiter counts codes over a one-hour window.
AuthService::AuthService(Store& store, Mailer& mailer, Clock clock, AuthPolicy policy)
    : store_(store),
      mailer_(mailer),
      clock_(std::move(clock)),
      policy_(policy),
      codes_per_address_(policy.codes_per_address_per_hour, kHourMs) {}

// Purges at most once per minute, and also whenever the clock has moved backwards past the last
// purge; if two requests race, compare_exchange_strong lets only one of them purge.
void AuthService::purge_now_and_then(std::int64_t now) {
  std::int64_t last = last_purge_.load();
  if (now - last < kPurgeEveryMs && now >= last) return;
  if (!last_purge_.compare_exchange_strong(last, now)) return;  // another request does it
  store_.purge_expired(now);
}

Json AuthService::send_email_code(const Json& body) {
  const std::string email = required_email(body);
  const bool force = optional_bool(body, "force_send", false);
  const std::int64_t now = clock_();
  purge_now_and_then(now);
  const bool is_new = !store_.user_by_email(email).has_value();
  // An unknown address gets a code only once the user confirmed it is theirs to register.
  if (is_new && !force) return {{"is_new_email", true}, {"sent", false}};

  // Checked before the code is stored and counted only once it is: sends refused by the wait
  // cost the address nothing of its hour.
  if (!codes_per_address_.has_room(email, now)) {
    throw ApiError(429, "该邮箱本小时获取验证码次数过多，请稍后再试");
  }
  const std::string code = random_code();
  // The hash field stays empty until the next line fills it from the plain code and the new salt;
  // the try count starts at 0.
  EmailCode stored{email, random_hex(16), "", now, now + policy_.code_ttl_ms, 0};
  stored.hash = hash_code(code, stored.salt);
  // The store refuses a new code that comes within code_interval_ms of the previous one and
  // reports the wait, so 12300 ms left is shown as 13 seconds.
  const CodeReservation reservation = store_.put_email_code(stored, policy_.code_interval_ms);
  if (!reservation.stored) {
    throw ApiError(429, "验证码发送过于频繁，请 " +
                            std::to_string(whole_seconds(reservation.retry_after_ms)) +
                            " 秒后再试");
  }
  // Counted only after the store accepted the code, so a refused reservation leaves the hourly
  // quota untouched.
  codes_per_address_.allow(email, now);
  try {
    mailer_.send_login_code(email, code);
  } catch (const std::exception& error) {
    // No usable code may stay behind a failed delivery: the user can ask again at once.
    store_.drop_email_code(email, stored.hash);
    std::cerr << "mail delivery failed: " << error.what() << std::endl;
    throw ApiError(502, "验证码发送失败，请稍后重试");
  }
  return {{"is_new_email", is_new},
          {"sent", true},
          {"expires_in", whole_seconds(policy_.code_ttl_ms)},
          {"resend_in", whole_seconds(policy_.code_interval_ms)}};
}

// Whitespace is stripped first, so "123 456" is accepted as "123456". The token and its grant are
// made before redemption because the store signs the user in within the same call; when the code
// fails, the token is simply never returned.
Json AuthService::email_login(const Json& body) {
  const std::string email = required_email(body);
  std::string code = required_string(body, "code");
  code.erase(
      std::remove_if(code.begin(), code.end(), [](unsigned char c) { return std::isspace(c); }),
      code.end());
  if (code.size() != 6 ||
      !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); })) {
    throw bad_request("验证码应为 6 位数字");
  }
  const std::int64_t now = clock_();
  const std::string token = random_token();
  const TokenGrant grant{hash_secret(token), now + policy_.token_ttl_ms};
  const auto matches = [&](const EmailCode& stored) {
    // The code is compared through its salted hash in constant time.
    return equal_in_constant_time(hash_code(code, stored.salt), stored.hash);
  };
  const CodeRedemption result = store_.redeem_email_code(email, matches, policy_.max_wrong_tries,
                                                         new_user_for(email), grant, now);
  switch (result.outcome) {
    case CodeRedemption::Outcome::kSignedIn:
      return signed_in_answer(result.user, token, result.new_user);
    case CodeRedemption::Outcome::kWrong:
      // With no tries left the code is used up, so the answer is 429 and asks for a new code
      // rather than another try.
      if (result.tries_left == 0) throw ApiError(429, "验证码错误次数过多，请重新获取验证码");
      throw bad_request("验证码错误，还可尝试 " + std::to_string(result.tries_left) + " 次");
    case CodeRedemption::Outcome::kExpired:
      throw bad_request("验证码已过期，请重新获取");
    case CodeRedemption::Outcome::kNoCode:
      // kNoCode, like any other outcome, falls through to the final throw.
      break;
  }
  throw bad_request("验证码无效，请先获取验证码");
}

std::optional<User> AuthService::authenticate(std::string_view token) {
  // Empty, over-long or control-character tokens are rejected before any hashing or store lookup.
  if (token.empty() || token.size() > 256 || has_control_characters(token)) return std::nullopt;
  return store_.user_by_token(hash_secret(token), clock_());
}

Json AuthService::signed_in_answer(const User& user, const std::string& token,
                                   bool new_user) const {
  return {{"token", token},
          {"user", {{"id", user.id}, {"email", user.email}, {"nickname", user.nickname}}},
          {"is_new_user", new_user}};
}

Json AuthService::create_qr_session(std::string_view requested_from, std::string_view app) {
  const std::int64_t now = clock_();
  purge_now_and_then(now);
  // Two secrets: the desktop polls with the session id; the QR code carries only the scan key,
  // so someone who glimpses the code cannot collect the token it leads to.
  const std::string session_id = random_token();
  const std::string scan_key = random_token();
  // The store keeps only hashes of both secrets, plus the client's self-description reduced to
  // short printable ASCII.
  store_.add_qr_session({hash_secret(session_id), hash_secret(scan_key), QrState::kWaiting, now,
                         now + policy_.qr_ttl_ms, std::nullopt, shown_text(requested_from),
                         shown_text(app)});
  const std::string confirm_url = public_origin_ + "/qr-login?key=" + scan_key;
  return {{"session_id", session_id},
          {"qr_image_url", qr_svg_data_url(confirm_url)},
          {"confirm_url", confirm_url},
          {"expires_in", whole_seconds(policy_.qr_ttl_ms)}};
}

Json AuthService::qr_status(const Json& body) {
  const std::string session_id = required_identifier(body, "session_id");
  const std::int64_t now = clock_();
  const std::string token = random_token();
  // Each poll makes a fresh token, and the store uses it only if this poll hands over a confirmed
  // session within qr_claim_grace_ms.
  const QrPoll poll = store_.poll_qr_session(hash_secret(session_id),
                                             {hash_secret(token), now + policy_.token_ttl_ms},
                                             policy_.qr_claim_grace_ms, now);
  if (poll.signed_in) {
    Json answer = signed_in_answer(*poll.signed_in, token, false);
    answer["status"] = "confirmed";
    answer["expires_in"] = 0;
    return answer;
  }
  if (!poll.session) {
    // Unknown ids (a session purged long ago, a restarted test server) ask for a new code.
    return {{"status", "expired"}, {"expires_in", 0}, {"message", "二维码已过期，请刷新"}};
  }
  const QrSession& session = *poll.session;
  // Negative when the session has run out; whole_seconds clamps that to 0.
  const std::int64_t expires_in = whole_seconds(session.expires_at - now);
  switch (session.state) {
    case QrState::kClaimed:
      return {
          {"status", "failed"}, {"expires_in", 0}, {"message", "该二维码已使用，请刷新后重新扫码"}};
    case QrState::kCancelled:
      return {{"status", "failed"}, {"expires_in", expires_in}, {"message", "已在手机上取消登录"}};
    // A confirmation that the poll could not claim is answered as expired below.
    case QrState::kConfirmed:  // confirmed but too late to claim
    case QrState::kWaiting:
    case QrState::kScanned:
      break;
  }
  // Waiting or scanned sessions past expires_at are answered as expired too.
  if (session.state == QrState::kConfirmed || now >= session.expires_at) {
    return {{"status", "expired"}, {"expires_in", 0}, {"message", "二维码已过期，请刷新"}};
  }
  return {{"status", session.state == QrState::kScanned ? "scanned" : "waiting"},
          {"expires_in", expires_in},
          {"message", ""}};
}

AuthService::QrPage AuthService::open_qr_page(const std::string& key) {
  if (key.empty() || key.size() > 256 || has_control_characters(key)) return QrPage::kUnknown;
  const std::int64_t now = clock_();
  const std::string scan_hash = hash_secret(key);
  // The result is ignored because the read that follows decides the page. Opening the page marks a
  // waiting session scanned without tying it to any account.
  store_.move_qr_session(scan_hash, {QrState::kWaiting}, QrState::kScanned, std::nullopt, now);
  const auto session = store_.qr_session_by_scan(scan_hash);
  if (!session) return QrPage::kUnknown;
  if (session->state != QrState::kWaiting && session->state != QrState::kScanned) {
    return QrPage::kDone;
  }
  return now >= session->expires_at ? QrPage::kExpired : QrPage::kOpen;
}

Json AuthService::scan_qr(const Json& body, const User& user) {
  const std::string scan_hash = hash_secret(required_identifier(body, "key"));
  const std::int64_t now = clock_();
  // The store ties the scan to user.key; if it refuses, refuse_qr_step throws, so the fields below
  // are read only after a successful scan.
  const bool scanned = store_.scan_qr_session(scan_hash, user.key, now);
  const auto session = store_.qr_session_by_scan(scan_hash);
  if (!scanned) refuse_qr_step(session, now);
  return {{"app", session->app},
          {"created_at", session->created_at},
          {"requested_from", session->requested_from},
          {"expires_in", whole_seconds(session->expires_at - now)}};
}

Json AuthService::confirm_qr(const Json& body, const User& user) {
  decide_qr(body, user, QrState::kConfirmed);
  return {{"confirmed", true}};
}

Json AuthService::cancel_qr(const Json& body, const User& user) {
  decide_qr(body, user, QrState::kCancelled);
  return {{"cancelled", true}};
}

void AuthService::decide_qr(const Json& body, const User& user, QrState decision) {
  const std::string scan_hash = hash_secret(required_identifier(body, "key"));
  const std::int64_t now = clock_();
  // Only a scanned session can move to the decision, and user.key goes along so the store can tie
  // the step to the scanning account; any refusal is turned into an error by refuse_qr_step.
  if (!store_.move_qr_session(scan_hash, {QrState::kScanned}, decision, user.key, now)) {
    refuse_qr_step(store_.qr_session_by_scan(scan_hash), now);
  }
}

// Picks the error for a refused QR step: 404 when no session exists, 409 when an undecided session
// has expired, 403 when it is undecided but still valid (not yet scanned or scanned by another
// account), and 409 when it was already decided.
void AuthService::refuse_qr_step(const std::optional<QrSession>& session, std::int64_t now) {
  if (!session) throw ApiError(404, "二维码不存在或已失效");
  const bool undecided = session->state == QrState::kWaiting || session->state == QrState::kScanned;
  if (undecided && now >= session->expires_at) {
    throw ApiError(409, "二维码已过期，请在电脑上刷新后重新扫码");
  }
  if (undecided) throw ApiError(403, "该二维码已由其他账号扫描，或尚未扫描");
  throw ApiError(409, "该二维码已处理，请在电脑上刷新后重新扫码");
}

}  // namespace velmora::server
