#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "command_registry.hpp"
#include "relay/api_relay.hpp"
#include "relay/api_request_command.hpp"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A real HTTP server on an ephemeral loopback port, answering every method through one handler.
class LocalService {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit LocalService(Handler handler = echo) : handler_(std::move(handler)) {
    auto route = [this](const httplib::Request& request, httplib::Response& response) {
      ++requests_;
      handler_(request, response);
    };
    server_.Get(".*", route);
    server_.Post(".*", route);
    server_.Put(".*", route);
    server_.Delete(".*", route);
    server_.Patch(".*", route);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the loop runs, which would leave the destructor waiting forever.
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~LocalService() {
    server_.stop();
    thread_.join();
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  int requests() const { return requests_; }

  // Answers with what arrived: method, request target, headers (lower-case names) and body.
  static void echo(const httplib::Request& request, httplib::Response& response) {
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) {
      std::string key = name;
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      headers[key] = value;
    }
    Json answer = {{"method", request.method},
                   {"target", request.target},
                   {"headers", headers},
                   {"body", request.body}};
    response.set_content(answer.dump(), "application/json");
  }

 private:
  Handler handler_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> requests_ = 0;
};

// A loopback port whose peer never finishes answering. Without a prefix it never even accepts
// (the kernel completes the connection, nobody reads); with one it sends the prefix after the
// request and then stays silent.
class StalledService {
 public:
  explicit StalledService(std::string prefix = {}) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    if (!prefix.empty()) thread_ = std::thread([this, prefix] { answer_partly(prefix); });
  }
  ~StalledService() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void answer_partly(const std::string& prefix) {
    pollfd waiting{listener_, POLLIN, 0};
    while (::poll(&waiting, 1, 50) == 0) {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    int connection = ::accept(listener_, nullptr, nullptr);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    ::send(connection, prefix.data(), prefix.size(), MSG_NOSIGNAL);
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [this] { return stopping_; });
    ::close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
};

ApiRequest request_to(const std::string& base, const std::string& path) {
  ApiRequest request;
  request.base_url = base;
  request.path = path;
  return request;
}

RelayOptions options_with(std::chrono::milliseconds limit = 20s) {
  RelayOptions options;
  options.time_limit = limit;
  options.identity.version_name = "1.17.0";
  return options;
}

// What the page would receive.
CommandReply send_once(const std::string& service, const ApiRequest& request,
                       RelayOptions options = options_with()) {
  try {
    return CommandReply::success(ApiRelay(service, std::move(options)).send(request));
  } catch (const CommandError& error) {
    return CommandReply::failure(error.what());
  }
}

testing::AssertionResult fails_with_prefix(const CommandReply& reply, const std::string& prefix) {
  if (reply.ok) return testing::AssertionFailure() << "answered " << reply.value.dump();
  if (!reply.error.starts_with(prefix + " ")) {
    return testing::AssertionFailure() << "failed with \"" << reply.error << "\"";
  }
  return testing::AssertionSuccess();
}

TEST(RelayExchange, SendsTheIdentificationHeaders) {
  LocalService service;
  CommandReply reply = send_once(service.origin(), request_to(service.origin() + "/", "/api/echo"));
  ASSERT_TRUE(reply.ok) << reply.error;
  const Json& headers = reply.value["headers"];
  EXPECT_EQ(headers["accept"], "application/json");
  EXPECT_EQ(headers["x-app-version-name"], "1.17.0");
  EXPECT_EQ(headers["x-app-version-code"], "11700");
  EXPECT_EQ(headers["x-app-channel"], "official");
  EXPECT_EQ(headers["x-app-platform"], build_platform());
#ifdef __linux__
  EXPECT_EQ(headers["x-app-platform"], "linux");
#endif
  EXPECT_FALSE(headers.contains("authorization"));
  EXPECT_FALSE(headers.contains("cookie"));
}

TEST(RelayExchange, JoinsTheUrlWithOneSlashAndNoEscaping) {
  LocalService service;
  for (const std::string& base : {service.origin() + "/", service.origin() + "//"}) {
    for (const std::string path :
         {"/api/auth/refresh-token?a=%20b", "//api/auth/refresh-token?a=%20b"}) {
      CommandReply reply = send_once(service.origin(), request_to(base, path));
      ASSERT_TRUE(reply.ok) << reply.error;
      EXPECT_EQ(reply.value["target"], "/api/auth/refresh-token?a=%20b") << base << " + " << path;
    }
  }
}

TEST(RelayExchange, SendsTheBearerTokenOnlyWhenNotEmpty) {
  LocalService service;
  ApiRequest request = request_to(service.origin(), "api/echo");
  request.token = "";
  EXPECT_FALSE(send_once(service.origin(), request).value["headers"].contains("authorization"));
  request.token = "tok-123";
  EXPECT_EQ(send_once(service.origin(), request).value["headers"]["authorization"],
            "Bearer tok-123");
}

struct MethodCase {
  std::optional<const char*> method;
  const char* sent;
};

class RelayMethod : public ::testing::TestWithParam<MethodCase> {};

TEST_P(RelayMethod, SendsOnlyTheExactUpperCaseMethodsAsGiven) {
  LocalService service;
  Json input = {{"baseUrl", service.origin()}, {"path", "api/echo"}};
  if (GetParam().method) input["method"] = *GetParam().method;
  CommandReply reply = send_once(service.origin(), api_request_from_args(Json{{"input", input}}));
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value["method"], GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, RelayMethod,
                         ::testing::Values(MethodCase{std::nullopt, "GET"},
                                           MethodCase{"GET", "GET"}, MethodCase{"post", "GET"},
                                           MethodCase{"PATCH", "GET"}, MethodCase{"POST", "POST"},
                                           MethodCase{"PUT", "PUT"},
                                           MethodCase{"DELETE", "DELETE"}));

struct BodyCase {
  HttpMethod method;
  std::optional<Json> body;
  const char* content_type;  // nullptr: none may be sent
  const char* sent;
};

class RelayBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(RelayBody, SendsJsonAndItsContentTypeOnlyWhenABodyIsGiven) {
  LocalService service;
  ApiRequest request = request_to(service.origin(), "api/echo");
  request.method = GetParam().method;
  request.body = GetParam().body;
  CommandReply reply = send_once(service.origin(), request);
  ASSERT_TRUE(reply.ok) << reply.error;
  const Json& headers = reply.value["headers"];
  if (GetParam().content_type == nullptr) {
    EXPECT_FALSE(headers.contains("content-type")) << headers.dump();
  } else {
    EXPECT_EQ(headers["content-type"], GetParam().content_type);
  }
  EXPECT_EQ(reply.value["body"], GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelayBody,
    ::testing::Values(BodyCase{HttpMethod::kGet, std::nullopt, nullptr, ""},
                      BodyCase{HttpMethod::kPost, std::nullopt, nullptr, ""},
                      BodyCase{HttpMethod::kPut, std::nullopt, nullptr, ""},
                      BodyCase{HttpMethod::kDelete, std::nullopt, nullptr, ""},
                      BodyCase{HttpMethod::kPost, Json::object(), "application/json", "{}"},
                      BodyCase{HttpMethod::kPut, Json{{"todos", {{{"title", "买菜"}}}}},
                               "application/json", R"({"todos":[{"title":"买菜"}]})"},
                      BodyCase{HttpMethod::kDelete, Json::array(), "application/json", "[]"}));

struct AnswerCase {
  const char* name;
  int status;
  const char* content_type;
  const char* body;
  std::optional<Json> value;  // the answer when the call succeeds
  const char* error;          // the exact error, or its prefix when it ends in ": "
};

class RelayAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RelayAnswer, ParsesTheBodyBeforeLookingAtTheStatus) {
  const AnswerCase& answer = GetParam();
  LocalService service([&](const httplib::Request&, httplib::Response& response) {
    response.status = answer.status;
    response.set_content(answer.body, answer.content_type);
  });
  CommandReply reply = send_once(service.origin(), request_to(service.origin(), "api/x"));
  if (answer.value) {
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, *answer.value);
  } else if (std::string(answer.error).ends_with(": ")) {
    EXPECT_TRUE(fails_with_prefix(reply, std::string(answer.error, std::strlen(answer.error) - 1)));
    EXPECT_EQ(reply.error.find("请求失败"), std::string::npos) << reply.error;
  } else {
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, answer.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelayAnswer,
    ::testing::Values(
        AnswerCase{"Envelope", 200, "application/json", R"({"success":true,"data":{"n":1}})",
                   Json::parse(R"({"success":true,"data":{"n":1}})"), nullptr},
        AnswerCase{"NullBody", 201, "application/json", "null", Json(nullptr), nullptr},
        AnswerCase{"UnfollowedRedirectStatus", 300, "application/json", "[1]", Json::array({1}),
                   nullptr},
        AnswerCase{"EmptyBody", 200, "application/json", "", std::nullopt, "响应解析失败: "},
        AnswerCase{"HtmlErrorPage", 502, "text/html", "<html><body>Bad Gateway</body></html>",
                   std::nullopt, "响应解析失败: "},
        AnswerCase{"NoMessage", 404, "application/json", R"({"error":"missing"})", std::nullopt,
                   "请求失败 (404)"},
        AnswerCase{"Message", 401, "application/json",
                   R"({"success":false,"message":"登录已过期"})", std::nullopt, "登录已过期 (401)"},
        AnswerCase{"EmptyMessage", 400, "application/json", R"({"message":""})", std::nullopt,
                   " (400)"},
        AnswerCase{"MessageNotText", 500, "application/json", R"({"message":{"text":"x"}})",
                   std::nullopt, "请求失败 (500)"},
        AnswerCase{"ArrayBody", 422, "application/json", R"(["message"])", std::nullopt,
                   "请求失败 (422)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RelayExchange, ServerThatNeverAnswersFailsAtTheTimeLimit) {
  StalledService silent;
  auto started = Clock::now();
  CommandReply reply =
      send_once(silent.origin(), request_to(silent.origin(), "api/x"), options_with(1s));
  auto elapsed = Clock::now() - started;
  EXPECT_TRUE(fails_with_prefix(reply, "网络请求失败:"));
  EXPECT_GE(elapsed, 900ms);
  EXPECT_LT(elapsed, 5s);
}

TEST(RelayExchange, BodyThatStopsHalfWayFailsAsUnreadable) {
  StalledService partial(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\":");
  auto started = Clock::now();
  CommandReply reply =
      send_once(partial.origin(), request_to(partial.origin(), "api/x"), options_with(1s));
  EXPECT_TRUE(fails_with_prefix(reply, "响应解析失败:"));
  EXPECT_LT(Clock::now() - started, 5s);
}

TEST(RelayExchange, ClosedPortFailsAsNotSent) {
  std::string origin;
  {
    StalledService gone;
    origin = gone.origin();
  }
  EXPECT_TRUE(fails_with_prefix(send_once(origin, request_to(origin, "api/x")), "网络请求失败:"));
}

class RelayOrigin : public ::testing::TestWithParam<const char*> {};

// Each base is written with {port} standing for the configured service's port.
TEST_P(RelayOrigin, RefusesEveryOtherOriginBeforeConnecting) {
  LocalService service;
  std::string base = GetParam();
  auto mark = base.find("{port}");
  if (mark != std::string::npos) base.replace(mark, 6, std::to_string(service.port()));

  ApiRequest request = request_to(base, "api/echo");
  request.token = "secret";
  EXPECT_TRUE(fails_with_prefix(send_once(service.origin(), request), "网络请求失败:")) << base;
  EXPECT_EQ(service.requests(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RelayOrigin,
                         ::testing::Values("http://localhost:{port}", "https://127.0.0.1:{port}",
                                           "http://127.0.0.1:1",
                                           "http://127.0.0.1:{port}@evil.test",
                                           "ftp://127.0.0.1:{port}", "file:///etc/passwd",
                                           "127.0.0.1:{port}", "http://127.0.0.1:{port}/a b"));

TEST(RelayExchange, UnusableServiceSettingRefusesEverything) {
  LocalService service;
  CommandReply reply = send_once("not a url", request_to(service.origin(), "api/echo"));
  EXPECT_TRUE(fails_with_prefix(reply, "网络请求失败:"));
  EXPECT_EQ(service.requests(), 0);
}

TEST(RelayExchange, TokenCannotSmuggleHeaders) {
  LocalService service;
  ApiRequest request = request_to(service.origin(), "api/echo");
  request.token = "abc\r\nX-Injected: 1";
  EXPECT_TRUE(fails_with_prefix(send_once(service.origin(), request), "网络请求失败:"));
  EXPECT_EQ(service.requests(), 0);
}

TEST(RelayExchange, FollowsRedirectsWithinTheServiceKeepingTheToken) {
  LocalService service([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/api/old") {
      response.set_redirect("/api/new?x=1", 302);
    } else {
      LocalService::echo(request, response);
    }
  });
  ApiRequest request = request_to(service.origin(), "api/old");
  request.token = "tok";
  CommandReply reply = send_once(service.origin(), request);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value["target"], "/api/new?x=1");
  EXPECT_EQ(reply.value["headers"]["authorization"], "Bearer tok");
}

TEST(RelayExchange, RedirectToAnotherOriginIsNotFollowed) {
  LocalService elsewhere;
  for (const std::string& target :
       {elsewhere.origin() + "/api/echo", "//127.0.0.1:" + std::to_string(elsewhere.port()) + "/x",
        std::string("ftp://127.0.0.1/x")}) {
    LocalService service([&](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(target, 307);
    });
    ApiRequest request = request_to(service.origin(), "api/sync/upload");
    request.method = HttpMethod::kPost;
    request.token = "tok";
    request.body = Json::object();
    EXPECT_TRUE(fails_with_prefix(send_once(service.origin(), request), "网络请求失败:")) << target;
    EXPECT_EQ(service.requests(), 1);
  }
  // Nothing, and so no Authorization header, ever reached the other origin.
  EXPECT_EQ(elsewhere.requests(), 0);
}

// Collects one reply and the thread it arrived on.
struct ReplyBox {
  std::promise<std::pair<CommandReply, std::thread::id>> promise;
  std::future<std::pair<CommandReply, std::thread::id>> future = promise.get_future();
  ReplyFn fn() {
    return [this](CommandReply reply) {
      promise.set_value({std::move(reply), std::this_thread::get_id()});
    };
  }
};

Json input_for(const std::string& base, const std::string& path) {
  return Json{{"input", {{"baseUrl", base}, {"path", path}}}};
}

TEST(ApiRequestCommand, AnswersThroughTheRegistryFromAWorkerThread) {
  LocalService service;
  ApiRequestRunner runner(service.origin(), options_with());
  CommandRegistry registry;
  register_api_request_command(registry, runner);

  ReplyBox box;
  registry.dispatch("api_request", input_for(service.origin() + "/", "/api/echo"), box.fn());
  ASSERT_EQ(box.future.wait_for(10s), std::future_status::ready);
  auto [reply, thread] = box.future.get();
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value["target"], "/api/echo");
  EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(ApiRequestCommand, MalformedArgumentsAreRejectedBeforeAnythingIsSent) {
  LocalService service;
  ApiRequestRunner runner(service.origin(), options_with());
  CommandRegistry registry;
  register_api_request_command(registry, runner);

  for (const Json& args : {Json::object(), Json{{"input", {{"path", "api/echo"}}}},
                           Json{{"input", {{"baseUrl", service.origin()}, {"path", 5}}}}}) {
    std::optional<CommandReply> reply;
    registry.dispatch("api_request", args, [&](CommandReply answer) { reply = answer; });
    ASSERT_TRUE(reply.has_value()) << "no synchronous answer for " << args.dump();
    EXPECT_TRUE(fails_with_prefix(*reply, "命令参数无效:")) << args.dump();
  }
  EXPECT_EQ(service.requests(), 0);
}

TEST(ApiRequestCommand, RunsAFullDownloadsWorthOfRequestsAtOnce) {
  constexpr int kAtOnce = 7;
  std::mutex mutex;
  std::condition_variable arrived;
  int waiting = 0;
  // Each request is held until all of them are in the service together.
  LocalService service([&](const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex);
    ++waiting;
    arrived.notify_all();
    bool together = arrived.wait_for(lock, 5s, [&] { return waiting >= kAtOnce; });
    response.set_content(Json{{"together", together}, {"path", request.path}}.dump(),
                         "application/json");
  });
  ApiRequestRunner runner(service.origin(), options_with());

  auto started = Clock::now();
  std::vector<std::unique_ptr<ReplyBox>> boxes;
  for (int i = 0; i < kAtOnce; ++i) {
    boxes.push_back(std::make_unique<ReplyBox>());
    runner.submit(input_for(service.origin(), "api/d" + std::to_string(i)), boxes.back()->fn());
  }
  EXPECT_LT(Clock::now() - started, 1s) << "submitting waited for the network";
  for (int i = 0; i < kAtOnce; ++i) {
    ASSERT_EQ(boxes[i]->future.wait_for(10s), std::future_status::ready);
    CommandReply reply = boxes[i]->future.get().first;
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, (Json{{"together", true}, {"path", "/api/d" + std::to_string(i)}}));
  }
}

TEST(ApiRequestCommand, ShuttingDownAnswersEveryRequestAtOnce) {
  StalledService silent;
  ReplyBox in_flight, queued;
  auto started = Clock::now();
  {
    ApiRequestRunner runner(silent.origin(), options_with(20s), /*threads=*/1);
    runner.submit(input_for(silent.origin(), "api/a"), in_flight.fn());
    runner.submit(input_for(silent.origin(), "api/b"), queued.fn());
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_LT(Clock::now() - started, 5s) << "quitting waited for the time limit";
  for (ReplyBox* box : {&in_flight, &queued}) {
    ASSERT_EQ(box->future.wait_for(0s), std::future_status::ready);
    EXPECT_TRUE(fails_with_prefix(box->future.get().first, "网络请求失败:"));
  }
}

}  // namespace
}  // namespace velmora
