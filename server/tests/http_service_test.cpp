// Sign-in, updates, limits, CORS, static files and the request log over real HTTP.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <fstream>

#include "server_fixture.hpp"

namespace velmora::server {
namespace {

using testing::Json;
using testing::kMinute;
using testing::Reply;
using testing::RunningServer;

// Creates the parent folders, then writes the file in binary mode, replacing any earlier content.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(EmailSignIn, ANewAddressIsConfirmedThenSignsInWithTheCodeFromTheMailbox) {
  RunningServer server;
  const Reply asked = server.post("/api/auth/send-email-code", Json{{"email", "Li@Example.com"}});
  ASSERT_EQ(asked.status, 200) << asked.body;
  EXPECT_EQ(asked.json.at("data").at("is_new_email"), true);
  // Without force_send an unknown address is only confirmed as new; no code is mailed yet.
  EXPECT_TRUE(server.codes_for("li@example.com").empty());

  const Reply forced = server.post("/api/auth/send-email-code",
                                   Json{{"email", "li@example.com"}, {"force_send", true}});
  ASSERT_EQ(forced.status, 200) << forced.body;
  const auto codes = server.codes_for("li@example.com");
  ASSERT_EQ(codes.size(), 1u);

  const Reply wrong = server.post(
      "/api/auth/email-login",
      Json{{"email", "li@example.com"}, {"code", codes[0] == "123456" ? "654321" : "123456"}});
  EXPECT_EQ(wrong.status, 400);
  EXPECT_NE(wrong.json.at("message").get<std::string>().find("验证码错误"), std::string::npos);

  const Reply login =
      server.post("/api/auth/email-login", Json{{"email", "li@example.com"}, {"code", codes[0]}});
  ASSERT_EQ(login.status, 200) << login.body;
  const Json& user = login.json.at("data").at("user");
  EXPECT_EQ(user.at("email"), "li@example.com");
  EXPECT_FALSE(user.at("id").get<std::string>().empty());
  EXPECT_EQ(user.at("nickname"), "li");
  const std::string token = login.json.at("data").at("token");
  // The new token is accepted by an endpoint that requires sign-in.
  EXPECT_EQ(server.get("/api/sync/download", token).status, 200);

  // A sign-in again a minute later: a known address is sent to without confirmation.
  server.clock().advance(kMinute);
  const Reply again = server.post("/api/auth/send-email-code", Json{{"email", "li@example.com"}});
  EXPECT_EQ(again.json.at("data").at("is_new_email"), false);
  // Without force this time, and the mailbox now holds two codes.
  EXPECT_EQ(server.codes_for("li@example.com").size(), 2u);
}

TEST(QrSignIn, APhoneSignedInByEmailConfirmsAndTheDesktopPollsItsToken) {
  RunningServer server;
  // An empty body: creating a session needs nothing from the client.
  const Reply created = server.post("/api/auth/wechat-qr/sessions", std::string());
  ASSERT_EQ(created.status, 200) << created.body;
  const Json session = created.json.at("data");
  EXPECT_EQ(session.at("expires_in"), 120);
  // The QR picture comes inline as an SVG data URL.
  EXPECT_EQ(session.at("qr_image_url").get<std::string>().rfind("data:image/svg+xml;base64,", 0),
            0u);
  const std::string confirm_url = session.at("confirm_url");
  ASSERT_EQ(confirm_url.rfind(server.public_origin() + "/qr-login?key=", 0), 0u);
  const std::string key = confirm_url.substr(confirm_url.find("key=") + 4);
  const Json poll = {{"session_id", session.at("session_id")}};
  EXPECT_EQ(server.post("/api/auth/wechat-qr/status", poll).json.at("data").at("status"),
            "waiting");

  // The phone opens the page of the QR code.
  const Reply page = server.get(confirm_url.substr(server.public_origin().size()));
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("data-state=\"open\""), std::string::npos);
  EXPECT_NE(page.body.find("确认登录"), std::string::npos);
  // The page keeps its key out of the Referer header and refuses to be framed.
  EXPECT_EQ(page.header("Referrer-Policy"), "no-referrer");
  EXPECT_NE(page.header("Content-Security-Policy").find("frame-ancestors 'none'"),
            std::string::npos);
  EXPECT_EQ(server.post("/api/auth/wechat-qr/status", poll).json.at("data").at("status"),
            "scanned");

  // It scans, confirms and cancels only with a valid token.
  for (const char* step : {"scan", "confirm", "cancel"}) {
    // Without a token each step is 401, not 403: the session is untouched and still usable below.
    EXPECT_EQ(server.post(std::string("/api/auth/wechat-qr/") + step, Json{{"key", key}}).status,
              401)
        << step;
  }
  const std::string phone_token = server.sign_in("phone@example.com");
  const Reply scanned = server.post("/api/auth/wechat-qr/scan", Json{{"key", key}}, phone_token);
  ASSERT_EQ(scanned.status, 200) << scanned.body;
  // The desktop's own address as the server saw it, shown so the phone user can judge the request.
  EXPECT_EQ(scanned.json.at("data").at("requested_from"), "127.0.0.1");
  EXPECT_EQ(scanned.json.at("data").at("created_at"), testing::kStart);
  const Reply confirmed =
      server.post("/api/auth/wechat-qr/confirm", Json{{"key", key}}, phone_token);
  ASSERT_EQ(confirmed.status, 200) << confirmed.body;

  const Json answer = server.post("/api/auth/wechat-qr/status", poll).json.at("data");
  ASSERT_EQ(answer.at("status"), "confirmed") << answer.dump();
  EXPECT_EQ(answer.at("user").at("email"), "phone@example.com");
  const std::string desktop_token = answer.at("token");
  // The desktop gets a token of its own, not a copy of the phone's.
  EXPECT_NE(desktop_token, phone_token);
  EXPECT_EQ(server.get("/api/sync/download", desktop_token).status, 200);
  // The token is handed out once; the next poll already reads failed.
  EXPECT_EQ(server.post("/api/auth/wechat-qr/status", poll).json.at("data").at("status"), "failed");
}

TEST(QrSignIn, TheDesktopsOwnNameAndAddressReachTheScanner) {
  RunningServer server;
  // Both phones sign in first: each sign-in moves the test clock on a minute.
  const std::string phone = server.sign_in("phone@example.com");
  const std::string other = server.sign_in("other@example.com");
  const Reply created =
      server.post("/api/auth/wechat-qr/sessions", std::string(), "",
                  {{"X-App-Platform", "linux"}, {"X-App-Version-Name", "1.18.0"}});
  ASSERT_EQ(created.status, 200) << created.body;
  const std::string url = created.json.at("data").at("confirm_url");
  const std::string key = url.substr(url.find("key=") + 4);
  const Json data =
      server.post("/api/auth/wechat-qr/scan", Json{{"key", key}}, phone).json.at("data");
  EXPECT_EQ(data.at("app"), "linux 1.18.0");
  EXPECT_EQ(data.at("requested_from"), "127.0.0.1");
  // Another signed-in account cannot take the code over, confirm it or cancel it.
  for (const char* step : {"scan", "confirm", "cancel"}) {
    EXPECT_EQ(
        server.post(std::string("/api/auth/wechat-qr/") + step, Json{{"key", key}}, other).status,
        403)
        << step;
  }
}

TEST(QrSignIn, AnUnknownOrMissingSessionIsAnsweredClearly) {
  RunningServer server;
  const Json unknown =
      server.post("/api/auth/wechat-qr/status", Json{{"session_id", "nope"}}).json.at("data");
  // An unknown session reads as expired rather than as an error, while a missing session_id is
  // 400.
  EXPECT_EQ(unknown.at("status"), "expired");
  EXPECT_EQ(server.post("/api/auth/wechat-qr/status", Json::object()).status, 400);
  const Reply page = server.get("/qr-login?key=nope");
  // An unknown key still gets the page, in its unknown state.
  EXPECT_NE(page.body.find("data-state=\"unknown\""), std::string::npos);
}

struct AuthBodyCase {
  const char* name;
  const char* path;
  std::string body;
  friend void PrintTo(const AuthBodyCase& c, std::ostream* out) { *out << c.name; }
};

class AuthBodyTest : public ::testing::TestWithParam<AuthBodyCase> {};

// Each bad body gets the error envelope: success false, data null and a message with non-ASCII
// bytes, and no code is mailed.
TEST_P(AuthBodyTest, WrongShapesGet400WithAChineseMessage) {
  RunningServer server;
  const Reply reply = server.post(GetParam().path, GetParam().body);
  EXPECT_EQ(reply.status, 400) << reply.body;
  EXPECT_EQ(reply.json.at("success"), false);
  EXPECT_EQ(reply.json.at("data"), nullptr);
  const std::string message = reply.json.at("message");
  EXPECT_FALSE(message.empty());
  EXPECT_TRUE(std::any_of(message.begin(), message.end(), [](unsigned char c) { return c > 0x7f; }))
      << message;  // Chinese text
  EXPECT_TRUE(server.codes_for("a@example.com").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, AuthBodyTest,
    ::testing::Values(AuthBodyCase{"not_json", "/api/auth/send-email-code", "{email"},
                      AuthBodyCase{"email_number", "/api/auth/send-email-code", R"({"email": 5})"},
                      AuthBodyCase{"email_missing", "/api/auth/send-email-code", R"({})"},
                      AuthBodyCase{"email_malformed", "/api/auth/send-email-code",
                                   R"({"email": "a@"})"},
                      AuthBodyCase{"force_text", "/api/auth/send-email-code",
                                   R"({"email": "a@example.com", "force_send": "yes"})"},
                      AuthBodyCase{"code_number", "/api/auth/email-login",
                                   R"({"email": "a@example.com", "code": 123456})"},
                      AuthBodyCase{"code_short", "/api/auth/email-login",
                                   R"({"email": "a@example.com", "code": "123"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Limits, ABodyAboveTheLimitGets413) {
  RunningServer server([](Settings& s) { s.max_body_bytes = 1 << 20; });
  const std::string token = server.sign_in("a@example.com");
  // A 2 MiB blob against a 1 MiB limit.
  const std::string big =
      R"({"todos": [{"id": "a", "blob": ")" + std::string(2 << 20, 'x') + "\"}]}";
  const Reply reply = server.post("/api/sync/upload", big, token);
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(reply.json.at("success"), false);
  EXPECT_EQ(reply.json.at("message"), "请求体过大，上限为 1 MB");
  // After the 413 the same token still uploads, so the refusal left the account as it was.
  EXPECT_EQ(server.post("/api/sync/upload", Json{{"todos", Json::array()}}, token).status, 200);
}

TEST(Limits, CodeSendsAreLimitedPerAddressAndPerClient) {
  RunningServer server([](Settings& s) { s.limits.code_sends = 3; });
  // force_send makes every address get a code, so only the limits decide the answers.
  auto send = [&](const std::string& email) {
    return server.post("/api/auth/send-email-code", Json{{"email", email}, {"force_send", true}});
  };
  EXPECT_EQ(send("a@example.com").status, 200);
  const Reply again = send("a@example.com");
  EXPECT_EQ(again.status, 429);
  EXPECT_NE(again.json.at("message").get<std::string>().find("60 秒"), std::string::npos);
  EXPECT_EQ(send("b@example.com").status, 200);
  // The refused second send to a@ counts too: a, a, b, c makes c the fourth try against a limit of
  // three.
  EXPECT_EQ(send("c@example.com").status, 429);  // this client's fourth try in the minute
  server.clock().advance(kMinute);
  EXPECT_EQ(send("c@example.com").status, 200);
}

TEST(Limits, GuessingCodesIsLimitedPerClient) {
  RunningServer server([](Settings& s) { s.limits.code_logins = 2; });
  const Json guess = {{"email", "a@example.com"}, {"code", "000000"}};
  // Both guesses are simply wrong (400); the third is refused by the per-client limit of two
  // before the code is even checked.
  EXPECT_EQ(server.post("/api/auth/email-login", guess).status, 400);
  EXPECT_EQ(server.post("/api/auth/email-login", guess).status, 400);
  EXPECT_EQ(server.post("/api/auth/email-login", guess).status, 429);
}

TEST(Cors, PreflightsAndAnswersCarryTheAllowedOriginOnly) {
  RunningServer server([](Settings& s) { s.cors_origins = {"http://localhost:5173"}; });
  auto preflight = [&](const std::string& origin) {
    return server.client().Options(
        "/api/sync/upload",
        {{"Origin", origin},
         {"Access-Control-Request-Method", "POST"},
         {"Access-Control-Request-Headers", "authorization,content-type,x-app-version-name"}});
  };
  const auto allowed = preflight("http://localhost:5173");
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 204);
  EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "http://localhost:5173");
  const std::string headers = allowed->get_header_value("Access-Control-Allow-Headers");
  for (const char* header : {"Authorization", "Content-Type", "X-App-Version-Name",
                             "X-App-Version-Code", "X-App-Channel", "X-App-Platform"}) {
    EXPECT_NE(headers.find(header), std::string::npos) << header;
  }
  EXPECT_NE(allowed->get_header_value("Access-Control-Allow-Methods").find("POST"),
            std::string::npos);

  const auto refused = preflight("http://evil.example");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  // A refused preflight carries no allowed origin at all.
  EXPECT_FALSE(refused->has_header("Access-Control-Allow-Origin"));

  const Reply answer = server.get("/api/health", "", {{"Origin", "http://localhost:5173"}});
  EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), "http://localhost:5173");
  const Reply failure = server.get("/api/sync/download", "", {{"Origin", "http://localhost:5173"}});
  EXPECT_EQ(failure.status, 401);  // browsers must be able to read failures too
  // Failures carry the allowed origin too, so a browser page can read a 401.
  EXPECT_EQ(failure.header("Access-Control-Allow-Origin"), "http://localhost:5173");
  const Reply foreign = server.get("/api/health", "", {{"Origin", "http://evil.example"}});
  // A request from a foreign origin is still answered, only without the header; header() gives an
  // empty string for a missing header.
  EXPECT_EQ(foreign.header("Access-Control-Allow-Origin"), "");
}

// A socket connected to the service, with send and receive timeouts; -1 when it cannot connect.
int connect_to(int port, int timeout_seconds) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Send and receive time out so a test cannot hang on a service that stops answering.
  timeval timeout{timeout_seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Raw HTTP over a socket, for requests httplib::Client would not send.
std::string raw_exchange(int port, const std::string& request) {
  // Returns an empty answer when the connection fails; the requests send Connection: close, so the
  // read loop ends when the service closes.
  const int fd = connect_to(port, 3);
  if (fd < 0) return {};
  ::send(fd, request.data(), request.size(), 0);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  ::close(fd);
  return answer;
}

// Sends the head, then up to `body_bytes` of `piece` repeated (each wrapped as a chunk when
// `chunked`) for as long as the service takes them, and reads its answer. `sent` is how much
// of the body went out before the service stopped reading.
struct Flood {
  std::string answer;
  std::size_t sent = 0;
};
Flood flood(int port, const std::string& head, const std::string& piece, std::size_t body_bytes,
            bool chunked) {
  Flood result;
  const int fd = connect_to(port, 5);
  if (fd < 0) return result;
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  char hex[32];
  // A 64 KiB piece gives the chunk size line "10000" in hex.
  std::snprintf(hex, sizeof hex, "%zx\r\n", piece.size());
  const std::string wrapped = chunked ? hex + piece + "\r\n" : piece;
  while (result.sent < body_bytes) {
    if (::send(fd, wrapped.data(), wrapped.size(), MSG_NOSIGNAL) <= 0) break;
    // Counts body bytes only, not chunk framing, so `sent` is compared directly with sizes in
    // bytes.
    result.sent += piece.size();
  }
  // The last chunk goes out only when the whole body did, so a service that stopped reading never
  // sees the end of the body.
  if (chunked && result.sent >= body_bytes) ::send(fd, "0\r\n\r\n", 5, MSG_NOSIGNAL);
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) result.answer.append(buffer, n);
  ::close(fd);
  return result;
}

std::string gzip(const std::string& text) {
  z_stream stream{};
  // windowBits 15 + 16 makes zlib write a gzip header and trailer instead of a raw zlib stream.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the whole result, so one deflate call with Z_FINISH completes it.
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string upload_head(const std::string& token, const std::string& framing) {
  // An empty token leaves out the Authorization line; `framing` adds the body headers, and the
  // final CRLF ends the head.
  return "POST /api/sync/upload HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Content-Type: application/json\r\n" +
         (token.empty() ? std::string() : "Authorization: Bearer " + token + "\r\n") + framing +
         "\r\n";
}

TEST(Limits, ChunkedAndCompressedBodiesAreHeldToTheLimitAndReadingStops) {
  RunningServer server([](Settings& s) { s.max_body_bytes = 1 << 20; });
  const std::string token = server.sign_in("a@example.com");
  const std::string piece(64 << 10, ' ');
  constexpr std::size_t kFlood = 256u << 20;
  // The kernel's buffers take some megabytes more after the service stops reading; a service
  // that read on would take all 256 MB.
  constexpr std::size_t kStoppedBy = 32u << 20;

  // 256 MiB offered in 64 KiB chunks; the service must answer 413 and have stopped reading long
  // before.
  const Flood chunked = flood(server.port(), upload_head(token, "Transfer-Encoding: chunked\r\n"),
                              piece, kFlood, true);
  EXPECT_EQ(chunked.answer.rfind("HTTP/1.1 413", 0), 0u) << chunked.answer.substr(0, 200);
  EXPECT_LT(chunked.sent, kStoppedBy);

  // 16 MB of spaces in about 16 KB of gzip: the decompressed bytes count.
  const std::string bomb = gzip(std::string(16 << 20, ' '));
  ASSERT_LT(bomb.size(), 64u << 10);
  const std::string gzip_head =
      "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n";
  // With `body_bytes` 1 the loop sends the whole piece once, and Content-Length covers exactly
  // that.
  const Flood compressed = flood(server.port(), upload_head(token, gzip_head), bomb, 1, false);
  EXPECT_EQ(compressed.answer.rfind("HTTP/1.1 413", 0), 0u) << compressed.answer.substr(0, 200);

  // Under the limit, both forms are read whole.
  const std::string small = Json{{"todos", {{{"id", "t"}, {"updated_at", 1}}}}}.dump();
  // gzip is run twice but gives the same bytes for the same input, so the declared length matches
  // the body sent.
  const Flood gzipped = flood(server.port(),
                              upload_head(token, "Content-Encoding: gzip\r\nContent-Length: " +
                                                     std::to_string(gzip(small).size()) + "\r\n"),
                              gzip(small), 1, false);
  EXPECT_EQ(gzipped.answer.rfind("HTTP/1.1 200", 0), 0u) << gzipped.answer.substr(0, 300);
  EXPECT_NE(gzipped.answer.find("\"stored\":1"), std::string::npos) << gzipped.answer;
  // `body_bytes` equals the piece size: one chunk, then the terminator.
  const Flood chunked_small =
      flood(server.port(), upload_head(token, "Transfer-Encoding: chunked\r\n"), small,
            small.size(), true);
  EXPECT_NE(chunked_small.answer.find("\"stored\":1"), std::string::npos) << chunked_small.answer;
}

TEST(Limits, AnUploadWithoutAValidTokenIsRefusedBeforeItsBodyIsRead) {
  RunningServer server;
  for (const std::string& token : {std::string(), std::string("not-a-token")}) {
    // A 100 MB body is declared and none of it sent: the answer cannot wait for it.
    const auto start = std::chrono::steady_clock::now();
    // An empty piece with `body_bytes` 0 sends the head alone.
    const Flood declared =
        flood(server.port(), upload_head(token, "Content-Length: 104857600\r\n"), "", 0, false);
    // The 401 arrives within two seconds although the declared body never comes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(declared.answer.rfind("HTTP/1.1 401", 0), 0u) << declared.answer.substr(0, 200);
    const Flood chunked = flood(server.port(), upload_head(token, "Transfer-Encoding: chunked\r\n"),
                                std::string(64 << 10, ' '), 256u << 20, true);
    EXPECT_EQ(chunked.answer.rfind("HTTP/1.1 401", 0), 0u) << chunked.answer.substr(0, 200);
    // The chunked body is refused too, and reading stops well before the 256 MiB offered.
    EXPECT_LT(chunked.sent, 32u << 20);
  }
}

TEST(Limits, TooManyOrTooLargeHeadersGet431) {
  RunningServer server;
  // Builds a GET with `count` filler headers of `value_size` bytes each and returns only the
  // status line.
  auto with_headers = [&](int count, std::size_t value_size) {
    std::string request = "GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    for (int i = 0; i < count; ++i) {
      request += "X-Filler-" + std::to_string(i) + ": " + std::string(value_size, 'v') + "\r\n";
    }
    const std::string answer = raw_exchange(server.port(), request + "\r\n");
    return answer.substr(0, answer.find("\r\n"));
  };
  EXPECT_EQ(with_headers(20, 100), "HTTP/1.1 200 OK");
  // 150 small headers are too many, while 20 headers of 4000 bytes are too large in total.
  EXPECT_EQ(with_headers(150, 10), "HTTP/1.1 431 Request Header Fields Too Large");
  EXPECT_EQ(with_headers(20, 4000), "HTTP/1.1 431 Request Header Fields Too Large");  // 80 KB
}

TEST(Requests, APostThatDeclaresNoBodyIsAnsweredAtOnce) {
  RunningServer server;
  const auto start = std::chrono::steady_clock::now();
  const std::string answer = raw_exchange(
      server.port(),
      "POST /api/auth/wechat-qr/sessions HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
  EXPECT_NE(answer.find("session_id"), std::string::npos);
  const std::string unknown = raw_exchange(
      server.port(), "POST /api/nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(unknown.rfind("HTTP/1.1 404", 0), 0u) << unknown.substr(0, 200);
}

TEST(Requests, ControlCharactersInPathsAndTokensAreRefused) {
  RunningServer server;
  const std::string token = server.sign_in("a@example.com");
  EXPECT_EQ(server.get("/api/sync/download", token).status, 200);
  // A NUL after a valid token, as raw bytes on the wire.
  const std::string nul_token =
      raw_exchange(server.port(),
                   "GET /api/sync/download HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                   "Authorization: Bearer " +
                       token + std::string(1, '\0') + "junk\r\n\r\n");
  // The NUL arrives as a raw byte after a valid token; the request is refused as unauthenticated,
  // not served.
  EXPECT_EQ(nul_token.rfind("HTTP/1.1 401", 0), 0u) << nul_token.substr(0, 200);
  // Encoded NUL and newline in a path answer 400, including after a real endpoint's path.
  for (const char* path : {"/api/health%00", "/api/sync/download%00.json", "/api/health%0a"}) {
    EXPECT_EQ(server.get(path, token).status, 400) << path;
  }
  // On the page the same encoded NUL gives the unknown state instead of an error status.
  EXPECT_EQ(server.get("/qr-login?key=abc%00def").body.find("data-state=\"unknown\"") !=
                std::string::npos,
            true);
}

TEST(Requests, UnknownPathsGetA404Envelope) {
  RunningServer server;
  const Reply get = server.get("/api/nothing");
  EXPECT_EQ(get.status, 404);
  EXPECT_EQ(get.json.at("message"), "接口不存在");
  EXPECT_EQ(server.post("/api/nothing", Json::object()).status, 404);
}

TEST(Requests, TheLogHasOneLinePerRequestWithoutQueriesOrTokens) {
  RunningServer server;
  const std::string token = server.sign_in("a@example.com");
  // The query carries a time and the page link a scan key; neither may appear in the log.
  server.get("/api/sync/download?last_sync_time=123", token);
  server.get("/qr-login?key=secret-scan-key");
  server.stop();
  const std::string log = server.log();
  EXPECT_NE(log.find(" GET /api/sync/download 200 "), std::string::npos) << log;
  EXPECT_NE(log.find(" POST /api/auth/email-login 200 "), std::string::npos) << log;
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_EQ(log.find("secret-scan-key"), std::string::npos);
  EXPECT_EQ(log.find("last_sync_time"), std::string::npos);
  // The mailed code stays out of the log as well.
  EXPECT_EQ(log.find(server.codes_for("a@example.com").back()), std::string::npos);
  // send-email-code, email-login, download, the page
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
}

TEST(Requests, RoutinePollsAreLoggedOnlyWhenAskedButTheirFailuresAlways) {
  for (const bool log_polls : {false, true}) {
    // The same requests are run once with poll logging off and once with it on.
    RunningServer server([&](Settings& s) { s.log_polls = log_polls; });
    const Json session = server.post("/api/auth/wechat-qr/sessions", std::string()).json;
    const Json poll = {{"session_id", session.at("data").at("session_id")}};
    EXPECT_EQ(server.post("/api/auth/wechat-qr/status", poll).status, 200);
    EXPECT_EQ(server.get("/api/health").status, 200);
    EXPECT_EQ(server.post("/api/auth/wechat-qr/status", Json::object()).status, 400);
    server.stop();
    const std::string log = server.log();
    SCOPED_TRACE(log);
    EXPECT_NE(log.find(" POST /api/auth/wechat-qr/sessions 200 "), std::string::npos);
    // The successful status poll and the health check appear only with log_polls, whereas the 400
    // poll and the session creation always appear.
    EXPECT_EQ(log.find(" POST /api/auth/wechat-qr/status 200 ") != std::string::npos, log_polls);
    EXPECT_EQ(log.find(" GET /api/health 200 ") != std::string::npos, log_polls);
    EXPECT_NE(log.find(" POST /api/auth/wechat-qr/status 400 "), std::string::npos);
  }
}

TEST(StaticFiles, TheUiIsServedWithItsIndexForClientRoutes) {
  testing::TempDir ui;
  // The title is checked in each answer below to tell the index apart from other files.
  write_file(ui.path() / "index.html", "<!doctype html><title>澜刻</title>");
  write_file(ui.path() / "assets" / "app.js", "console.log(1)");
  RunningServer server([&](Settings& s) { s.ui_dir = ui.path().string(); });
  EXPECT_NE(server.get("/").body.find("<title>澜刻</title>"), std::string::npos);
  EXPECT_EQ(server.get("/assets/app.js").body, "console.log(1)");
  // A path with no file behind it gets the index with 200, so the UI can route on the client.
  const Reply route = server.get("/schedule/today");
  EXPECT_EQ(route.status, 200);
  EXPECT_NE(route.body.find("<title>澜刻</title>"), std::string::npos);
  // No way out of the folder: the index again.
  EXPECT_NE(server.get("/../velmora.db").body.find("<title>澜刻</title>"), std::string::npos);
  // Unknown API paths still get the JSON 404, never the index.
  EXPECT_EQ(server.get("/api/unknown").status, 404);
}

class UpdatesTest : public ::testing::Test {
 protected:
  // Writes one release folder: the package, its signature file unless `signed_package` is false,
  // and release.json naming the package under `platform_key`.
  void release(const std::string& version, bool force, bool signed_package = true,
               const std::string& platform_key = "linux-x86_64") {
    const auto dir = releases_.path() / version;
    const std::string package = "velmora-desk-" + version + ".AppImage";
    write_file(dir / package, "package " + version);
    if (signed_package) {
      write_file(dir / (package + ".minisig"),
                 "untrusted comment: signature from minisign secret key\nRWQ" + version + "\n");
    }
    // release.json names the package by file name only; the download link is built from the folder
    // and that name.
    write_file(dir / "release.json", Json{{"version", version},
                                          {"notes", "修复若干问题"},
                                          {"pub_date", "2025-06-01T08:00:00Z"},
                                          {"is_force_update", force},
                                          {"packages", {{platform_key, package}}}}
                                         .dump());
  }
  std::string query(const std::string& current) {
    // Describes a desktop client on linux x86_64 in the official channel, running `current`.
    return "?client=desktop&current_version_name=" + current +
           "&platform=linux&arch=x86_64&channel=official";
  }

  testing::TempDir releases_;
};

TEST_F(UpdatesTest, CheckAndFeedOfferTheNewestSignedReleaseForThePlatform) {
  release("1.18.0", /*force=*/true);
  release("1.19.0", false);
  release("1.20.0", false, /*signed_package=*/false);  // never offered unsigned
  release("1.21.0", false, true, "windows-x86_64");    // another platform
  RunningServer server([&](Settings& s) { s.releases_dir = releases_.path().string(); });

  // From 1.17.0: 1.20.0 is unsigned and 1.21.0 is for another platform, so 1.19.0 is offered.
  const Json check = server.get("/api/app-update/check" + query("1.17.0")).json.at("data");
  EXPECT_EQ(check.at("has_update"), true);
  EXPECT_EQ(check.at("version_name"), "1.19.0");
  EXPECT_EQ(check.at("title"), "澜刻 1.19.0");
  EXPECT_EQ(check.at("message"), "修复若干问题");
  EXPECT_EQ(check.at("is_force_update"), true);  // 1.18.0 must not be skipped
  const std::string url = check.at("download_url");
  EXPECT_EQ(url, server.public_origin() + "/releases/1.19.0/velmora-desk-1.19.0.AppImage");
  EXPECT_EQ(server.get(url.substr(server.public_origin().size())).body, "package 1.19.0");

  // From 1.18.0 the feed's is_force_update is false: the forced release is no longer newer than
  // the one running.
  const Reply feed = server.get("/api/app-update/deskhost" + query("1.18.0"));
  ASSERT_EQ(feed.status, 200) << feed.body;
  EXPECT_FALSE(feed.json.contains("success"));  // the updater reads the object itself
  EXPECT_EQ(feed.json.at("version"), "1.19.0");
  EXPECT_EQ(feed.json.at("is_force_update"), false);
  EXPECT_EQ(feed.json.at("pub_date"), "2025-06-01T08:00:00Z");
  const Json& platform = feed.json.at("platforms").at("linux-x86_64");
  EXPECT_EQ(platform.at("url"), url);
  const std::string signature = platform.at("signature");
  EXPECT_EQ(signature.rfind("dW50cnVzdGVkIGNvbW1lbnQ6", 0), 0u);  // base64 of the .minisig

  // At the newest version the feed answers 204 with no body, while check answers 200 with
  // has_update false.
  EXPECT_EQ(server.get("/api/app-update/deskhost" + query("1.19.0")).status, 204);
  const Json latest = server.get("/api/app-update/check" + query("1.19.0")).json.at("data");
  EXPECT_EQ(latest.at("has_update"), false);
  EXPECT_EQ(latest.at("message"), "当前已是最新版本");
  // A version that cannot be read is 400.
  EXPECT_EQ(server.get("/api/app-update/check?current_version_name=abc&platform=linux&arch=x86_64")
                .status,
            400);
}

TEST_F(UpdatesTest, WithoutAReleasesFolderThereIsNeverAnUpdate) {
  RunningServer server;
  // With no releases folder set, every version is up to date.
  EXPECT_EQ(server.get("/api/app-update/check" + query("0.1.0")).json.at("data").at("has_update"),
            false);
  EXPECT_EQ(server.get("/api/app-update/deskhost" + query("0.1.0")).status, 204);
}

}  // namespace
}  // namespace velmora::server
