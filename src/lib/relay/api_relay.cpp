#include "relay/api_relay.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

namespace velmora {

namespace {

struct CurlEasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// libcurl's global set-up is not safe to race from several worker threads.
void ensure_curl_ready() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

[[noreturn]] void fail(std::string_view prefix, const std::string& cause) {
  throw CommandError(std::string(prefix) + " " + cause);
}

constexpr std::string_view kClientFailed = "网络客户端初始化失败:";
constexpr std::string_view kRequestFailed = "网络请求失败:";
constexpr std::string_view kResponseFailed = "响应解析失败:";

template <typename Value>
void set_option(CURL* curl, CURLoption option, Value value) {
  CURLcode code = curl_easy_setopt(curl, option, value);
  if (code != CURLE_OK) fail(kClientFailed, curl_easy_strerror(code));
}

bool has_control_character(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// What one exchange learns while libcurl runs it.
struct Transfer {
  const HttpUrl& service;
  std::stop_token stop;
  std::string body{};
  long line_status = 0;          // status line of the response whose headers are arriving
  std::string location{};        // its Location header
  long final_status = 0;         // set once the headers of a response that is not followed are in
  std::string refused_target{};  // a redirect we would not follow
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->body.append(data, size * count);
  return size * count;
}

// Headers of every response arrive here, redirects included: a redirect is checked before
// libcurl follows it, and one that leaves the service's origin ends the exchange, so the
// Authorization header is never sent anywhere else.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  std::string_view line(data, length);

  if (line.starts_with("HTTP/")) {
    auto space = line.find(' ');
    transfer.line_status = space == std::string_view::npos ? 0 : std::atol(line.data() + space + 1);
    transfer.location.clear();
  } else if (starts_with_ignoring_case(line, "location:")) {
    transfer.location = trim(line.substr(9));
  } else if (trim(line).empty()) {
    const long status = transfer.line_status;
    if (status >= 300 && status < 400 && !transfer.location.empty()) {
      try {
        // Resolved against the service's base: only the origin is compared, and every hop
        // followed so far has had that same origin.
        HttpUrl target = parse_http_url(transfer.location, transfer.service.handle.get());
        if (target.origin != transfer.service.origin) {
          transfer.refused_target = target.origin.text();
          return 0;
        }
      } catch (const UrlError& error) {
        transfer.refused_target = error.what();
        return 0;
      }
    } else if (status >= 200) {
      transfer.final_status = status;
    }
  }
  return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

std::string describe(CURLcode code, const char* detail) {
  std::string text = detail[0] != '\0' ? detail : curl_easy_strerror(code);
  const char* summary = nullptr;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      summary = "请求超时";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      summary = "无法解析服务器地址";
      break;
    case CURLE_COULDNT_CONNECT:
      summary = "无法连接到服务器";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      summary = "安全连接失败";
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      summary = "连接中断";
      break;
    case CURLE_ABORTED_BY_CALLBACK:
      return "应用正在退出，请求已取消";
    default:
      break;
  }
  return summary == nullptr ? text : std::string(summary) + "（" + text + "）";
}

}  // namespace

ApiRelay::ApiRelay(const std::string& service_base, RelayOptions options)
    : options_(std::move(options)) {
  try {
    service_ = parse_http_url(service_base);
  } catch (const UrlError& error) {
    service_problem_ = error.what();
  }
}

Json ApiRelay::send(const ApiRequest& request, std::stop_token stop) const {
  if (!service_) fail(kRequestFailed, "服务地址设置有误，" + service_problem_);

  std::optional<HttpUrl> url;
  try {
    url = parse_http_url(join_api_url(request.base_url, request.path));
  } catch (const UrlError& error) {
    fail(kRequestFailed, error.what());
  }
  if (url->origin != service_->origin) {
    fail(kRequestFailed, "只允许访问已配置的服务 " + service_->origin.text() + "，已拒绝访问 " +
                             url->origin.text());
  }
  // A line break in the token would let it add headers of its own.
  if (has_control_character(request.token)) fail(kRequestFailed, "访问令牌含有无效字符");

  std::string payload;
  if (request.body) {
    try {
      payload = request.body->dump();
    } catch (const Json::exception& error) {
      fail(kRequestFailed, std::string("请求内容无法编码为 JSON（") + error.what() + "）");
    }
  }
  if (stop.stop_requested()) fail(kRequestFailed, describe(CURLE_ABORTED_BY_CALLBACK, ""));

  ensure_curl_ready();
  CurlEasy curl(curl_easy_init());
  if (!curl) fail(kClientFailed, "无法创建 HTTP 客户端");

  CurlList headers;
  auto add_header = [&headers](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) fail(kClientFailed, "内存不足");
    static_cast<void>(headers.release());
    headers.reset(grown);
  };
  for (const std::string& line :
       request_headers(options_.identity, request.token, request.body.has_value())) {
    add_header(line);
  }
  // libcurl would otherwise add a form content type to a POST without body, and hold large
  // uploads back for a "100 Continue" the service may never send.
  if (!request.body) add_header("Content-Type:");
  add_header("Expect:");

  Transfer transfer{.service = *service_, .stop = stop};
  char error_detail[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  set_option(handle, CURLOPT_CURLU, url->handle.get());
  set_option(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  set_option(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set_option(handle, CURLOPT_FOLLOWLOCATION, 1L);
  // A proxy's own "200 Connection established" is not the service's answer.
  set_option(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set_option(handle, CURLOPT_NOSIGNAL, 1L);
  set_option(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.time_limit.count()));
  set_option(handle, CURLOPT_HTTPHEADER, headers.get());
  set_option(handle, CURLOPT_ERRORBUFFER, error_detail);
  set_option(handle, CURLOPT_WRITEFUNCTION, &on_body);
  set_option(handle, CURLOPT_WRITEDATA, &transfer);
  set_option(handle, CURLOPT_HEADERFUNCTION, &on_header);
  set_option(handle, CURLOPT_HEADERDATA, &transfer);
  set_option(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
  set_option(handle, CURLOPT_XFERINFODATA, &transfer);
  set_option(handle, CURLOPT_NOPROGRESS, 0L);

  // POST and PUT always state their length, zero without a body: some servers otherwise wait
  // for content that never comes. POST keeps libcurl's own method so that a 303 turns it into a
  // GET as clients do; the other names are sent as given.
  if (request.body || request.method == HttpMethod::kPost || request.method == HttpMethod::kPut) {
    set_option(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    set_option(handle, CURLOPT_POSTFIELDS, payload.c_str());
  }
  if (request.method != HttpMethod::kPost) {
    set_option(handle, CURLOPT_CUSTOMREQUEST, http_method_name(request.method));
  }

  CURLcode code = curl_easy_perform(handle);
  if (!transfer.refused_target.empty()) {
    fail(kRequestFailed, "服务把请求重定向到其他地址（" + transfer.refused_target + "），已拒绝");
  }
  if (code != CURLE_OK) {
    // Once a final status line is in, what failed is reading the answer.
    fail(transfer.final_status != 0 ? kResponseFailed : kRequestFailed,
         describe(code, error_detail));
  }

  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);

  // Parsed before the status is looked at: an error page that is not JSON is a parse failure.
  Json answer;
  try {
    answer = Json::parse(transfer.body);
  } catch (const Json::exception& error) {
    fail(kResponseFailed, error.what());
  }
  if (status >= 400) {
    std::string message = "请求失败";
    if (answer.is_object()) {
      auto found = answer.find("message");
      if (found != answer.end() && found->is_string()) message = found->get<std::string>();
    }
    throw CommandError(message + " (" + std::to_string(status) + ")");
  }
  return answer;
}

}  // namespace velmora
