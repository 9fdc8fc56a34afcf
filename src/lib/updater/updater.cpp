/*
 * Builds the updater's configuration from the build and the environment, and runs the
 * check-then-install cycle. check fetches and parses the feed and stores the chosen release under
 * a new numeric id. download_and_install looks that id up, refuses early what it can, streams the
 * package into a staged file beside the executable, verifies its signature and renames it into
 * place. close forgets an id.
 */
#include "updater/updater.hpp"

#include <cstdlib>

#include "app/app_identity.hpp"
#include "updater/install.hpp"
#include "updater/minisign.hpp"
#include "updater/semver.hpp"

// Deployment settings of the build. The default feed is the reference service on this
// machine; a release build sets its own. There is no default key: a build without one
// refuses every package instead of trusting some key nobody holds the secret half of.
#ifndef VELMORA_UPDATE_FEED
#define VELMORA_UPDATE_FEED                                                                \
  "http://127.0.0.1:8787/api/app-update/deskhost?current_version_name={{current_version}}" \
  "&platform={{target}}&arch={{arch}}&client=desktop"
#endif
#ifndef VELMORA_UPDATE_PUBKEY
#define VELMORA_UPDATE_PUBKEY ""
#endif

namespace velmora::updater {

UpdaterConfig build_updater_config(const std::filesystem::path& executable) {
  UpdaterConfig config;
  config.current_version = build_version();
  config.platform = build_platform();
  config.arch = build_arch();
  const char* feed = std::getenv("VELMORA_UPDATE_FEED");
  // A set, non-empty VELMORA_UPDATE_FEED environment variable overrides the compiled-in feed
  // template.
  config.feed_url_template = feed != nullptr && *feed != '\0' ? feed : VELMORA_UPDATE_FEED;
  config.public_key = VELMORA_UPDATE_PUBKEY;
  config.executable = executable;
  return config;
}

CheckOptions default_check_options(const UpdaterConfig& config) {
  CheckOptions options;
  options.headers = {{"X-App-Channel", "official"},
                     {"X-App-Platform", config.platform},
                     {"X-App-Version-Name", config.current_version}};
  return options;
}

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}

std::optional<UpdateHandle> Updater::check(const CheckOptions& options) {
  auto current = SemVer::parse(config_.current_version);
  // The running version is parsed before any request, so a malformed build version fails without
  // touching the network.
  if (!current) {
    throw CommandError("检查更新失败: 本程序的版本号无效: " + config_.current_version);
  }
  const std::string url = expand_feed_url(config_.feed_url_template, config_.current_version,
                                          config_.platform, config_.arch);
  HttpAnswer answer = fetch_feed(url, options.headers, options.timeout);
  auto release = parse_feed_answer(answer.status, answer.body, *current,
                                   config_.platform + "-" + config_.arch);
  if (!release) return std::nullopt;

  UpdateHandle handle;
  handle.version = release->version;
  handle.body = release->notes;
  handle.date = release->pub_date;
  handle.raw = release->raw;
  std::lock_guard lock(handles_mutex_);
  // Ids are assigned under the same lock that guards the map, so concurrent checks never get the
  // same id.
  handle.id = next_id_++;
  handles_.emplace(handle.id, std::move(*release));
  return handle;
}

void Updater::download_and_install(std::uint32_t handle, const DownloadListener& listener) {
  FeedRelease release;
  {
    std::lock_guard lock(handles_mutex_);
    auto found = handles_.find(handle);
    if (found == handles_.end()) throw CommandError("更新信息已失效，请重新检查更新");
    // The release is copied and the lock released. A long download therefore blocks neither check
    // nor close, and it still has its release if close removes the id meanwhile.
    release = found->second;
  }
  // try_to_lock makes a second concurrent install fail at once instead of waiting for the first.
  std::unique_lock install(install_mutex_, std::try_to_lock);
  if (!install.owns_lock()) throw CommandError("更新正在安装中，请稍候");

  // Everything that can be refused without the network is refused before the download.
  const MinisignPublicKey key = parse_minisign_public_key(config_.public_key);
  const MinisignSignature signature = parse_minisign_signature(release.signature);
  ensure_replaceable(config_.executable);

  StagedPackage package(config_.executable);
  // Verification reads back from the staged descriptor. If it or the download throws, package's
  // destructor unlinks the staged file and the executable stays as it was.
  download_to_fd(release.url, package.fd(), listener);
  verify_minisign(key, signature, package.fd());
  package.replace_target();
}

void Updater::close(std::uint32_t handle) {
  std::lock_guard lock(handles_mutex_);
  handles_.erase(handle);
}

}  // namespace velmora::updater
