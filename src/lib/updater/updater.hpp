#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "command_registry.hpp"
#include "updater/feed.hpp"
#include "updater/http.hpp"

namespace velmora::updater {

// What the updater needs to know about this build. Production code takes it from
// `build_updater_config`; tests build their own (their own key, feed and target file).
struct UpdaterConfig {
  std::string current_version;       // semantic version of the running program
  std::string platform;              // "linux" on this build
  std::string arch;                  // "x86_64", "aarch64", ...
  std::string feed_url_template;     // with {{current_version}}, {{target}}, {{arch}}
  std::string public_key;            // minisign public key, one line of base64
  std::filesystem::path executable;  // the file an install replaces
};

// The build's settings: version, platform and arch of the build; the feed template from the
// compile definition VELMORA_UPDATE_FEED unless the environment variable of the same name
// is set (pointing a feed elsewhere cannot get an unsigned package installed); the public
// key from the compile definition VELMORA_UPDATE_PUBKEY only. No environment variable can
// change the key: whoever could set one could otherwise install any program of theirs.
UpdaterConfig build_updater_config(const std::filesystem::path& executable);

struct CheckOptions {
  HeaderList headers;
  std::chrono::milliseconds timeout{30000};
};

// The three headers the update service expects ("X-App-Channel" "official",
// "X-App-Platform", "X-App-Version-Name") and the 30-second limit.
CheckOptions default_check_options(const UpdaterConfig& config);

// What the page learns about an offered update.
struct UpdateHandle {
  std::uint32_t id = 0;
  std::string version;
  std::string body;                 // release notes
  std::optional<std::string> date;  // pub_date as the feed gave it
  Json raw;                         // the whole feed object
};

// The update service of the host. Every operation blocks (network, disk), so the shell runs
// them off its event loop; they may overlap, only one install runs at a time. Listener
// callbacks run on the calling thread. Failures throw CommandError with the Chinese text the
// page shows.
class Updater {
 public:
  explicit Updater(UpdaterConfig config);

  // Asks the feed. A newer release becomes a handle that stays open until `close`.
  std::optional<UpdateHandle> check(const CheckOptions& options);

  // Downloads the handle's package into a private file beside the executable, verifies its
  // signature against the build's key and only then renames those exact bytes over the
  // executable. Any failure (no key, not replaceable, transfer, signature, disk) leaves the
  // installed program as it was and no temporary file behind. The caller restarts the
  // process afterwards (`restart_process`).
  void download_and_install(std::uint32_t handle, const DownloadListener& listener);

  // Forgets a handle; unknown ids are ignored, so closing twice is harmless.
  void close(std::uint32_t handle);

  const UpdaterConfig& config() const { return config_; }

 private:
  UpdaterConfig config_;
  std::mutex handles_mutex_;
  std::map<std::uint32_t, FeedRelease> handles_;
  std::uint32_t next_id_ = 1;
  std::mutex install_mutex_;
};

}  // namespace velmora::updater
