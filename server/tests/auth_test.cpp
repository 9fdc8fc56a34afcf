/*
 * Runs AuthService against a real SqliteStore in a temporary directory, with a fake clock and a
 * mailer that records each code instead of delivering it, so tests read codes back and move time
 * forward rather than sleeping. The email tests check the send limits per address (one per minute,
 * ten per hour), the lockout after wrong guesses, code expiry and token lifetime. The QR tests
 * take a desktop session through opening, scanning, confirming or cancelling, and polling by the
 * desktop. Failures are compared as status numbers taken from ApiError, with a normal return
 * counted as 200.
 */
#include <gtest/gtest.h>

#include "api_error.hpp"
#include "auth_service.hpp"
#include "secrets.hpp"
#include "server_fixture.hpp"

namespace velmora::server {
namespace {

using testing::FakeClock;
using testing::kMinute;
using testing::TempDir;

// Keeps every (address, code) pair in send order, so tests read the newest code with back();
// setting `fail` makes sends throw, the way an unreachable relay would.
class RecordingMailer final : public Mailer {
 public:
  void send_login_code(const std::string& email, const std::string& code) override {
    // Throws before recording, so a failed send leaves `sent` as it was.
    if (fail) throw std::runtime_error("relay down");
    sent.emplace_back(email, code);
  }
  std::vector<std::pair<std::string, std::string>> sent;
  bool fail = false;
};

class AuthTest : public ::testing::Test {
 protected:
  // Confirmation links are built on this origin; QrTest checks that each one starts with it
  // followed by the page path.
  AuthTest() { auth_.set_public_origin("https://velmora.test"); }

  // Only ApiError is turned into its status; any other exception escapes the lambda and fails the
  // test.
  int status_of(const std::function<void()>& call) {
    try {
      call();
    } catch (const ApiError& error) {
      return error.status();
    }
    return 200;
  }
  // `force` defaults to true so an unknown address is still mailed a code; pass false to reach the
  // confirmation step first.
  Json send(const std::string& email, bool force = true) {
    return auth_.send_email_code({{"email", email}, {"force_send", force}});
  }
  Json login(const std::string& email, const std::string& code) {
    return auth_.email_login({{"email", email}, {"code", code}});
  }
  int login_status(const std::string& email, const std::string& code) {
    return status_of([&] { login(email, code); });
  }
  // Precondition: at least one code has been sent, since back() on an empty vector is undefined.
  std::string last_code() const { return mailer_.sent.back().second; }
  // Always returns a six-digit code that differs from `code`: "000000", or "111111" when the code
  // itself is "000000".
  std::string wrong(const std::string& code) const {
    return code == "000000" ? "111111" : "000000";
  }

  // Members are built in declaration order, so the directory, clock, store and mailer all exist
  // before AuthService is built from them.
  TempDir dir_;
  FakeClock clock_;
  SqliteStore store_{dir_.file("auth.db")};
  RecordingMailer mailer_;
  AuthService auth_{store_, mailer_, clock_.clock()};
};

TEST_F(AuthTest, AnUnknownAddressGetsACodeOnlyWhenTheSendIsForced) {
  // Without force nothing is mailed, yet the answer still reports the address as new.
  EXPECT_EQ(send("new@example.com", false).at("is_new_email"), true);
  EXPECT_TRUE(mailer_.sent.empty());
  EXPECT_EQ(send("new@example.com", true).at("is_new_email"), true);
  ASSERT_EQ(mailer_.sent.size(), 1u);
  EXPECT_EQ(last_code().size(), 6u);
}

TEST_F(AuthTest, TheFirstSignInCreatesTheUserAndLaterOnesFindIt) {
  // Sent with spaces and capitals but logged in with the lower-case form: the code is kept under
  // the normalized address.
  send(" New@Example.COM ");
  const Json first = login("new@example.com", last_code());
  EXPECT_EQ(first.at("user").at("email"), "new@example.com");
  EXPECT_EQ(first.at("user").at("nickname"), "new");
  EXPECT_EQ(first.at("is_new_user"), true);
  // Copied now so the retry below uses exactly the code the first login consumed.
  const std::string code = last_code();
  // A code works once.
  EXPECT_EQ(status_of([&] { login("new@example.com", code); }), 400);

  // The wait of one minute per address would otherwise refuse the next send with 429.
  clock_.advance(kMinute);
  const Json known = send("new@example.com", false);  // a known address is sent to at once
  EXPECT_EQ(known.at("is_new_email"), false);
  const Json second = login("new@example.com", last_code());
  EXPECT_EQ(second.at("user").at("id"), first.at("user").at("id"));
  EXPECT_EQ(second.at("is_new_user"), false);
  // Each sign-in mints its own token, and the next line shows the earlier token still
  // authenticates afterwards.
  EXPECT_NE(second.at("token"), first.at("token"));
  EXPECT_TRUE(auth_.authenticate(first.at("token").get<std::string>()).has_value());
}

TEST_F(AuthTest, ACodeExpiresAfterTenMinutes) {
  send("a@example.com");
  // Exactly ten minutes after the send the code is already refused, so the valid window ends
  // before that mark.
  clock_.advance(10 * kMinute);
  EXPECT_EQ(status_of([&] { login("a@example.com", last_code()); }), 400);
}

TEST_F(AuthTest, FiveWrongTriesVoidTheCode) {
  send("a@example.com");
  const std::string code = last_code();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(status_of([&] { login("a@example.com", wrong(code)); }), 400);
  }
  // The fifth wrong try answers 429 instead of 400 and voids the code, so even the right code then
  // gets 400.
  EXPECT_EQ(status_of([&] { login("a@example.com", wrong(code)); }), 429);
  EXPECT_EQ(status_of([&] { login("a@example.com", code); }), 400);
}

TEST_F(AuthTest, ALockOutDoesNotLiftTheWaitBeforeTheNextCode) {
  send("a@example.com");
  const std::string code = last_code();
  for (int i = 0; i < 5; ++i) login_status("a@example.com", wrong(code));
  // A voided code does not free the address early: the send within the same minute is refused and
  // nothing more is mailed.
  EXPECT_EQ(status_of([&] { send("a@example.com"); }), 429);
  EXPECT_EQ(mailer_.sent.size(), 1u);
  clock_.advance(kMinute);
  EXPECT_EQ(status_of([&] { send("a@example.com"); }), 200);
  EXPECT_EQ(status_of([&] { login("a@example.com", last_code()); }), 200);
}

TEST_F(AuthTest, AnAddressGetsAtMostTenCodesAnHour) {
  // Each round is what a guesser can force: wait out the minute, lock the code out, ask again.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // Rounds 0 to 9 each get a code; rounds 10 and 11 have waited their minute but hit the hourly
    // cap.
    EXPECT_EQ(status_of([&] { send("a@example.com"); }), round < 10 ? 200 : 429);
    for (int i = 0; i < 5; ++i) login_status("a@example.com", wrong(last_code()));
    clock_.advance(kMinute);
  }
  EXPECT_EQ(mailer_.sent.size(), 10u);
  EXPECT_EQ(status_of([&] { send("b@example.com"); }), 200);  // another address is not held
  // After the loop the clock is 12 minutes past the first send; 60 more makes 72, and the newest
  // accepted send, at minute 9, is then 63 minutes old, so the hour has room again.
  clock_.advance(60 * kMinute);
  EXPECT_EQ(status_of([&] { send("a@example.com"); }), 200);
}

TEST_F(AuthTest, SendsRefusedByTheWaitDoNotUseUpTheHour) {
  // Two hundred refused sends in all, yet ten codes still go out: only sends that mail a code
  // count toward the hourly cap.
  for (int round = 0; round < 10; ++round) {
    EXPECT_EQ(status_of([&] { send("a@example.com"); }), 200);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(status_of([&] { send("a@example.com"); }), 429);
    clock_.advance(kMinute);
  }
  EXPECT_EQ(mailer_.sent.size(), 10u);
}

TEST_F(AuthTest, OneCodeIsSentPerAddressPerMinute) {
  send("a@example.com");
  // One clock unit short of a minute is still refused; one unit more is allowed, so the wait ends
  // exactly at a minute.
  clock_.advance(kMinute - 1);
  EXPECT_EQ(status_of([&] { send("a@example.com"); }), 429);
  EXPECT_EQ(status_of([&] { send("b@example.com"); }), 200);
  clock_.advance(1);
  EXPECT_EQ(status_of([&] { send("a@example.com"); }), 200);
  EXPECT_EQ(mailer_.sent.size(), 3u);
  // Only the newest code of an address is valid.
  EXPECT_EQ(status_of([&] { login("a@example.com", mailer_.sent[0].second); }),
            mailer_.sent[0].second == last_code() ? 200 : 400);
}

TEST_F(AuthTest, AFailedDeliveryLeavesNoCodeAndMayBeRetriedAtOnce) {
  mailer_.fail = true;
  // The failed delivery answers 502, and the retry right after it is not held by the one-minute
  // wait.
  EXPECT_EQ(status_of([&] { send("a@example.com"); }), 502);
  mailer_.fail = false;
  EXPECT_EQ(status_of([&] { send("a@example.com"); }), 200);
  EXPECT_EQ(status_of([&] { login("a@example.com", last_code()); }), 200);
}

TEST_F(AuthTest, TokensExpireAfterThirtyDays) {
  send("a@example.com");
  const std::string token = login("a@example.com", last_code()).at("token");
  // One unit short of thirty days the token still works; at exactly thirty days it is refused.
  clock_.advance(30LL * 24 * 60 * kMinute - 1);
  EXPECT_TRUE(auth_.authenticate(token).has_value());
  clock_.advance(1);
  EXPECT_FALSE(auth_.authenticate(token).has_value());
}

TEST_F(AuthTest, ATokenWithControlCharactersAfterItIsRefused) {
  send("a@example.com");
  const std::string token = login("a@example.com", last_code()).at("token");
  ASSERT_TRUE(auth_.authenticate(token).has_value());
  // NUL, 0x01 and DEL each appended to a valid token: the token is not cut at the first control
  // character and accepted.
  for (const std::string& junk :
       {std::string(1, '\0') + "junk", std::string("\x01"), std::string("\x7f")}) {
    EXPECT_FALSE(auth_.authenticate(token + junk).has_value());
  }
}

struct EmailCase {
  const char* text;
  const char* normalized;  // nullptr: refused
  // Makes gtest print the raw input for a case instead of its bytes.
  friend void PrintTo(const EmailCase& c, std::ostream* out) { *out << c.text; }
};

class EmailTest : public ::testing::TestWithParam<EmailCase> {};

TEST_P(EmailTest, AddressesAreTrimmedLowerCasedAndChecked) {
  const auto result = normalize_email(GetParam().text);
  if (GetParam().normalized) {
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, GetParam().normalized);
  } else {
    // The streamed value is evaluated only when the check fails, that is when an address was
    // accepted, and shows what it became.
    EXPECT_FALSE(result.has_value()) << *result;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, EmailTest,
    ::testing::Values(EmailCase{" Li.Lei+todo@Example.CN ", "li.lei+todo@example.cn"},
                      EmailCase{"a@b.co", "a@b.co"}, EmailCase{"", nullptr},
                      EmailCase{"no-at.example.com", nullptr}, EmailCase{"a@b@c.com", nullptr},
                      EmailCase{"a@localhost", nullptr}, EmailCase{"a b@c.com", nullptr},
                      EmailCase{"a@c.com\r\nBcc: x@y.com", nullptr}, EmailCase{".a@c.com", nullptr},
                      EmailCase{"a@-c.com", nullptr}, EmailCase{"张三@example.com", nullptr}));

class QrTest : public AuthTest {
 protected:
  // The scan key inside the QR code's confirmation link.
  static std::string key_of(const Json& session) {
    const std::string url = session.at("confirm_url");
    // Takes everything after the first "key=", so the key must be the link's last query parameter.
    return url.substr(url.find("key=") + 4);
  }
  Json status(const Json& session) {
    return auth_.qr_status({{"session_id", session.at("session_id")}});
  }
  User signed_in_user() {
    send("phone@example.com");
    const Json answer = login("phone@example.com", last_code());
    return *auth_.authenticate(answer.at("token").get<std::string>());
  }
};

TEST_F(QrTest, ConfirmedOnAnotherDeviceSignsTheDesktopInOnce) {
  const Json session = auth_.create_qr_session();
  EXPECT_EQ(session.at("expires_in"), 120);
  EXPECT_EQ(
      session.at("confirm_url").get<std::string>().rfind("https://velmora.test/qr-login?key=", 0),
      0u);
  EXPECT_EQ(status(session).at("status"), "waiting");

  // Merely opening the page moves the polled status from waiting to scanned.
  EXPECT_EQ(auth_.open_qr_page(key_of(session)), AuthService::QrPage::kOpen);
  EXPECT_EQ(status(session).at("status"), "scanned");

  const User phone = signed_in_user();
  // The scan comes before the confirm: without a scan by a signed-in user the confirm is refused
  // with 403.
  auth_.scan_qr({{"key", key_of(session)}}, phone);
  auth_.confirm_qr({{"key", key_of(session)}}, phone);
  const Json confirmed = status(session);
  EXPECT_EQ(confirmed.at("status"), "confirmed");
  EXPECT_EQ(confirmed.at("user").at("id"), phone.id);
  const auto desktop = auth_.authenticate(confirmed.at("token").get<std::string>());
  ASSERT_TRUE(desktop.has_value());
  // The desktop's token resolves to the same user as the phone that confirmed.
  EXPECT_EQ(desktop->key, phone.key);

  // The token is handed out once; the code cannot be confirmed again.
  EXPECT_EQ(status(session).at("status"), "failed");
  EXPECT_EQ(status_of([&] { auth_.confirm_qr({{"key", key_of(session)}}, phone); }), 409);
  EXPECT_EQ(auth_.open_qr_page(key_of(session)), AuthService::QrPage::kDone);
}

TEST_F(QrTest, TheScanSaysWhatAskedToSignInAndWhen) {
  const Json session = auth_.create_qr_session("203.0.113.7", "linux 1.18.0");
  clock_.advance(5'000);
  const User phone = signed_in_user();
  // After 5'000 clock units expires_in drops from 120 to 115, so the clock counts milliseconds and
  // expires_in whole seconds.
  const Json scanned = auth_.scan_qr({{"key", key_of(session)}}, phone);
  EXPECT_EQ(scanned, (Json{{"app", "linux 1.18.0"},
                           {"created_at", testing::kStart},
                           {"requested_from", "203.0.113.7"},
                           {"expires_in", 115}}));
  EXPECT_EQ(status(session).at("status"), "scanned");
  // What a client names itself is cut to printable text.
  const Json odd =
      auth_.create_qr_session("::1", "lin\nux " + std::string(200, 'v') + "\xe6\xbe\x9c");
  const Json shown = auth_.scan_qr({{"key", key_of(odd)}}, phone);
  // The newline and the three non-ASCII bytes are dropped, and the name is cut to 79 characters:
  // "linux " plus 73 of the 200 letters.
  EXPECT_EQ(shown.at("app"), "linux " + std::string(73, 'v'));
}

TEST_F(QrTest, NothingIsConfirmedWithoutAScanBySignedInUser) {
  const Json session = auth_.create_qr_session();
  EXPECT_EQ(auth_.open_qr_page(key_of(session)), AuthService::QrPage::kOpen);
  const User phone = signed_in_user();
  // The page view alone is not a scan by a signed-in user, so confirming is refused and the status
  // stays scanned.
  EXPECT_EQ(status_of([&] { auth_.confirm_qr({{"key", key_of(session)}}, phone); }), 403);
  EXPECT_EQ(status(session).at("status"), "scanned");
}

TEST_F(QrTest, OnlyTheScannerMayConfirmOrCancel) {
  const Json session = auth_.create_qr_session();
  const User phone = signed_in_user();
  clock_.advance(kMinute);
  send("other@example.com");
  const User other =
      *auth_.authenticate(login("other@example.com", last_code()).at("token").get<std::string>());
  auth_.scan_qr({{"key", key_of(session)}}, phone);
  const Json key = {{"key", key_of(session)}};
  // Once the phone has scanned, the code belongs to it: the other account is refused for all three
  // steps and the state does not change.
  EXPECT_EQ(status_of([&] { auth_.scan_qr(key, other); }), 403);
  EXPECT_EQ(status_of([&] { auth_.cancel_qr(key, other); }), 403);
  EXPECT_EQ(status_of([&] { auth_.confirm_qr(key, other); }), 403);
  EXPECT_EQ(status(session).at("status"), "scanned");
  auth_.scan_qr(key, phone);  // scanning again is harmless
  EXPECT_EQ(auth_.confirm_qr(key, phone).at("confirmed"), true);
  EXPECT_EQ(status(session).at("user").at("id"), phone.id);
}

TEST_F(QrTest, AConfirmedSessionCannotBeClaimedMoreThanAMinuteAfterItExpired) {
  // Sessions last two minutes; a confirmed one stays claimable until one minute past that, so 2
  // min 59.999 s still reads confirmed and exactly 3 min reads expired.
  for (const std::int64_t wait : {2 * kMinute + 59'999, 3 * kMinute}) {
    SCOPED_TRACE(wait);
    const Json session = auth_.create_qr_session();
    const User phone = signed_in_user();
    auth_.scan_qr({{"key", key_of(session)}}, phone);
    auth_.confirm_qr({{"key", key_of(session)}}, phone);
    clock_.advance(wait);
    EXPECT_EQ(status(session).at("status"), wait < 3 * kMinute ? "confirmed" : "expired");
    clock_.advance(kMinute);  // the next round's sign-in may send again
  }
}

struct QrKeyCase {
  const char* name;
  Json body;
  friend void PrintTo(const QrKeyCase& c, std::ostream* out) { *out << c.name; }
};

// Runs on QrTest so each case gets a signed-in phone, and on WithParamInterface for the bodies
// below.
class QrKeyTest : public QrTest, public ::testing::WithParamInterface<QrKeyCase> {};

TEST_P(QrKeyTest, KeysAndIdsWithControlCharactersAre400) {
  const User phone = signed_in_user();
  const Json& body = GetParam().body;
  // Each of the four calls refuses the malformed value with 400 before any session lookup, which
  // would otherwise give 404 or 409.
  EXPECT_EQ(status_of([&] { auth_.qr_status(body); }), 400);
  EXPECT_EQ(status_of([&] { auth_.scan_qr(body, phone); }), 400);
  EXPECT_EQ(status_of([&] { auth_.confirm_qr(body, phone); }), 400);
  EXPECT_EQ(status_of([&] { auth_.cancel_qr(body, phone); }), 400);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, QrKeyTest,
    ::testing::Values(
        QrKeyCase{"nul", {{"key", std::string("k\0x", 3)}, {"session_id", std::string("k\0x", 3)}}},
        QrKeyCase{"newline", {{"key", "k\n"}, {"session_id", "k\n"}}},
        QrKeyCase{"delete", {{"key", "\x7fk"}, {"session_id", "\x7fk"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QrTest, APageKeyWithControlCharactersIsUnknown) {
  const Json session = auth_.create_qr_session();
  EXPECT_EQ(auth_.open_qr_page(key_of(session) + std::string(1, '\0')),
            AuthService::QrPage::kUnknown);
  // The bad key opened no page, so the session is still waiting and not scanned.
  EXPECT_EQ(status(session).at("status"), "waiting");
}

TEST_F(QrTest, TheSessionIdCannotConfirmAndTheScanKeyCannotPoll) {
  const Json session = auth_.create_qr_session();
  const User phone = signed_in_user();
  // The two values are separate secrets: a session id used as a scan key is unknown (404).
  EXPECT_EQ(status_of([&] { auth_.scan_qr({{"key", session.at("session_id")}}, phone); }), 404);
  EXPECT_EQ(status_of([&] { auth_.confirm_qr({{"key", session.at("session_id")}}, phone); }), 404);
  // Polling with the scan key finds no session, and an unknown session reads as expired.
  EXPECT_EQ(auth_.qr_status({{"session_id", key_of(session)}}).at("status"), "expired");
}

TEST_F(QrTest, ASessionExpiresAfterTwoMinutes) {
  const Json session = auth_.create_qr_session();
  const User phone = signed_in_user();
  // At 119'000 ms one second remains; at 120'000 the session is expired on every path, and scan
  // and confirm answer 409.
  clock_.advance(119'000);
  EXPECT_EQ(status(session).at("expires_in"), 1);
  clock_.advance(1'000);
  EXPECT_EQ(status(session).at("status"), "expired");
  EXPECT_EQ(auth_.open_qr_page(key_of(session)), AuthService::QrPage::kExpired);
  EXPECT_EQ(status_of([&] { auth_.scan_qr({{"key", key_of(session)}}, phone); }), 409);
  EXPECT_EQ(status_of([&] { auth_.confirm_qr({{"key", key_of(session)}}, phone); }), 409);
}

TEST_F(QrTest, CancellingOnThePhoneFailsTheDesktopSession) {
  const Json session = auth_.create_qr_session();
  auth_.open_qr_page(key_of(session));
  const User phone = signed_in_user();
  auth_.scan_qr({{"key", key_of(session)}}, phone);
  EXPECT_EQ(auth_.cancel_qr({{"key", key_of(session)}}, phone).at("cancelled"), true);
  const Json answer = status(session);
  EXPECT_EQ(answer.at("status"), "failed");
  // The cancel reaches the desktop as a failed status carrying this message.
  EXPECT_EQ(answer.at("message"), "已在手机上取消登录");
}

}  // namespace
}  // namespace velmora::server
