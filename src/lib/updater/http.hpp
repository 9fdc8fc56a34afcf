#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::updater {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// GET of the update feed within `timeout` (connection included). Transport failures throw
// CommandError("检查更新失败: request failed: <reason>"); the reason keeps the transport's
// words ("timed out", "connect"), which the page uses to pick its message.
HttpAnswer fetch_feed(const std::string& url, const HeaderList& headers,
                      std::chrono::milliseconds timeout);

// Progress of a package download. Progress chunks are coalesced (at least 64 KiB or every
// 100 ms) so a large package does not flood the page with events; their lengths add up to
// the bytes received.
struct DownloadEvent {
  enum class Kind { Started, Progress, Finished };
  Kind kind = Kind::Started;
  std::optional<std::uint64_t> content_length;  // Started only; absent when unknown
  std::uint64_t chunk_length = 0;               // Progress only
};
using DownloadListener = std::function<void(const DownloadEvent&)>;

// Streams the package at `url` (http or https, also after redirects) into the open file
// `fd`. Emits Started once the server has answered with success, Progress while bytes
// arrive, and Finished only when the whole body is on disk. An error status, a stalled or
// cut-off transfer or a short write throws CommandError("下载更新包失败: ...").
void download_to_fd(const std::string& url, int fd, const DownloadListener& listener);

}  // namespace velmora::updater
