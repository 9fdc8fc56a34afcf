/*
 * Runs two libcurl transfers, both built by new_transfer with http(s)-only protocols and one error
 * buffer. fetch_feed collects a small JSON reply in memory, with page-supplied headers and an
 * overall timeout. download_to_fd streams a package into a file descriptor and reports Started,
 * Progress and Finished to a listener. The write callbacks never throw through curl: they record
 * the problem and return 0 to abort. After curl_easy_perform the caller turns the recorded state
 * into a CommandError.
 */
#include "updater/http.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "command_registry.hpp"

namespace velmora::updater {
namespace {

// This is 1 MiB, the limit named in fetch_feed's error text.
constexpr size_t kMaxFeedBytes = 1 << 20;
// Progress goes out after 64 KiB or 100 ms of new data, whichever comes first.
constexpr std::uint64_t kProgressBytes = 64 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr const char* kDownloadFailed = "下载更新包失败: ";

using Curl = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlHeaders = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Only plain web addresses, also for redirects: a feed must not send us to file:// or
// another protocol.
Curl new_transfer(const std::string& url, char* error_buffer) {
  Curl curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw CommandError("无法初始化网络组件");
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  // Stops curl from using signals for its timeouts, which is not safe in a multi-threaded process.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error_buffer);
  // The buffer is cleared so that describe can tell whether curl wrote a message of its own.
  error_buffer[0] = '\0';
  return curl;
}

std::string describe(CURLcode code, const char* error_buffer) {
  // curl's detailed message is preferred; the generic text for the code is the fallback.
  return error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
}

bool is_success(long status) { return status >= 200 && status < 300; }

// Header texts come from the page; a line break would let them add headers of their own.
bool valid_header(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    // Names must be HTTP tokens, with no controls, spaces, non-ASCII bytes or separators. A zero
    // byte is caught by `c <= ' '` before strchr, which would otherwise match the string's
    // terminator.
    if (c <= ' ' || c >= 0x7f || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  }
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

struct FeedSink {
  std::string body;
  bool too_large = false;
};

size_t collect_feed(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FeedSink*>(user);
  const size_t length = size * count;
  // The check comes before appending, so the body never exceeds the cap. For example, 1,048,000
  // held plus a 1,000-byte chunk exceeds 1,048,576 and aborts. The flag lets fetch_feed report the
  // size instead of curl's write error.
  if (sink->body.size() + length > kMaxFeedBytes) {
    sink->too_large = true;
    return 0;
  }
  sink->body.append(data, length);
  return length;
}

struct DownloadState {
  CURL* curl = nullptr;
  int fd = -1;
  const DownloadListener* listener = nullptr;
  // Set once the first body chunk has arrived with a 2xx status, or by download_to_fd for an empty
  // body.
  bool started = false;
  // Non-zero only when the first chunk came with a non-2xx status; this separates a refused answer
  // from curl's own failures.
  long refused_status = 0;
  int write_errno = 0;
  std::exception_ptr listener_error;
  std::optional<std::uint64_t> content_length;
  std::uint64_t received = 0;
  // Bytes since the last Progress event; each Progress carries this delta, not the running total.
  std::uint64_t pending = 0;
  std::chrono::steady_clock::time_point last_report;

  // An exception from the listener propagates to store_chunk's catch, or out of download_to_fd for
  // the final events.
  void emit(const DownloadEvent& event) { (*listener)(event); }

  void start() {
    curl_off_t length = -1;
    // curl reports -1 when the length is unknown, which leaves content_length empty.
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) content_length = static_cast<std::uint64_t>(length);
    started = true;
    last_report = std::chrono::steady_clock::now();
    emit({DownloadEvent::Kind::Started, content_length, 0});
  }

  void flush_progress() {
    if (pending == 0) return;
    emit({DownloadEvent::Kind::Progress, std::nullopt, pending});
    pending = 0;
    last_report = std::chrono::steady_clock::now();
  }
};

bool write_fully(int fd, const char* data, size_t length, int& error) {
  while (length > 0) {
    // Short writes are continued in a loop and EINTR is retried; any other error stops with errno
    // saved.
    ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// Returning anything but `length` makes curl abort the transfer.
size_t store_chunk(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<DownloadState*>(user);
  const size_t length = size * count;
  try {
    // The status is checked at the first body chunk, so the body of an error answer never reaches
    // the file.
    if (!state->started) {
      long status = 0;
      curl_easy_getinfo(state->curl, CURLINFO_RESPONSE_CODE, &status);
      if (!is_success(status)) {
        state->refused_status = status;
        return 0;
      }
      state->start();
    }
    if (!write_fully(state->fd, data, length, state->write_errno)) return 0;
    state->received += length;
    state->pending += length;
    if (state->pending >= kProgressBytes ||
        std::chrono::steady_clock::now() - state->last_report >= kProgressInterval) {
      state->flush_progress();
    }
    return length;
  } catch (...) {
    state->listener_error = std::current_exception();
    return 0;
  }
}

}  // namespace

HttpAnswer fetch_feed(const std::string& url, const HeaderList& headers,
                      std::chrono::milliseconds timeout) {
  char error_buffer[CURL_ERROR_SIZE];
  Curl curl = new_transfer(url, error_buffer);
  CurlHeaders header_list(nullptr, curl_slist_free_all);
  // For a non-empty list curl returns the same head pointer. release therefore comes before reset;
  // reset alone would free the list it is about to keep. On failure the old list stays owned and
  // is freed normally.
  auto append = [&](const std::string& line) {
    curl_slist* extended = curl_slist_append(header_list.get(), line.c_str());
    if (!extended) throw CommandError("无法初始化网络组件");
    header_list.release();
    header_list.reset(extended);
  };
  append("Accept: application/json");
  for (const auto& [name, value] : headers) {
    if (!valid_header(name, value)) throw CommandError("更新请求头无效: " + name);
    append(name + ": " + value);
  }
  FeedSink sink;
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, header_list.get());
  // This timeout bounds the whole request, unlike the download's stall limit.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect_feed);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);

  CURLcode code = curl_easy_perform(curl.get());
  // Checked before `code` because the abort by collect_feed shows up as a curl write error.
  if (sink.too_large) {
    throw CommandError("检查更新失败: the update feed JSON is larger than 1 MiB");
  }
  if (code != CURLE_OK) {
    throw CommandError("检查更新失败: request failed: " + describe(code, error_buffer));
  }
  HttpAnswer answer;
  // Any completed status is returned as it is; parse_feed_answer decides what 204, 200 and others
  // mean.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(sink.body);
  return answer;
}

void download_to_fd(const std::string& url, int fd, const DownloadListener& listener) {
  char error_buffer[CURL_ERROR_SIZE];
  Curl curl = new_transfer(url, error_buffer);
  DownloadState state;
  state.curl = curl.get();
  state.fd = fd;
  state.listener = &listener;
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
  // A package may take long on a slow line, but a transfer that stalls for a minute is dead.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, store_chunk);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &state);

  CURLcode code = curl_easy_perform(curl.get());
  // A listener failure takes priority over the write error curl reports for the resulting abort.
  if (state.listener_error) std::rethrow_exception(state.listener_error);
  long status = state.refused_status;
  if (status == 0) curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // A bad status is reported when the transfer completed or store_chunk refused the body. If
  // nothing connected, the status is 0 but neither condition holds, and curl's message is used
  // further down.
  if (!is_success(status) && (code == CURLE_OK || state.refused_status != 0)) {
    throw CommandError(kDownloadFailed + std::string("服务器返回状态 ") + std::to_string(status));
  }
  if (state.write_errno != 0) {
    throw CommandError(std::string("写入更新包失败: ") + std::strerror(state.write_errno));
  }
  if (code != CURLE_OK) throw CommandError(kDownloadFailed + describe(code, error_buffer));
  // The bytes written must match the announced Content-Length exactly.
  if (state.content_length && state.received != *state.content_length) {
    throw CommandError(kDownloadFailed + std::string("下载的数据不完整"));
  }

  // A 2xx answer with an empty body never calls store_chunk, so Started is emitted here instead.
  if (!state.started) state.start();  // an empty body: still a complete answer
  // The final flush makes the Progress deltas add up to `received` before Finished.
  state.flush_progress();
  state.emit({DownloadEvent::Kind::Finished, std::nullopt, 0});
}

}  // namespace velmora::updater
