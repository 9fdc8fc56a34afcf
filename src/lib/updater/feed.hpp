#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command_registry.hpp"
#include "updater/semver.hpp"

namespace velmora::updater {

// One release offered by the update feed, with the download for this build's platform.
struct FeedRelease {
  std::string version;
  std::string notes;                    // the release notes: the handle's body
  std::optional<std::string> pub_date;  // as the feed wrote it
  std::string url;                      // http(s) address of the package
  std::string signature;                // base64 text of the package's .minisig file
  Json raw;                             // the whole feed object, for the page's extra members
};

// Fills {{current_version}}, {{target}} and {{arch}} in the feed URL template, each
// percent-encoded so that a value can never add query members of its own.
std::string expand_feed_url(std::string_view url_template, std::string_view current_version,
                            std::string_view target, std::string_view arch);

// Reads the feed's answer: 204 means no update; 200 carries a release, which counts only
// when its version is newer than `current`. The download comes from
// `platforms[platform_key]` when the feed lists one for us, else from the top-level
// `url`/`signature`. Throws CommandError ("检查更新失败: ...") for any other status or a
// malformed answer; texts about malformed data mention JSON so the page can classify them.
std::optional<FeedRelease> parse_feed_answer(long status, std::string_view body,
                                             const SemVer& current, std::string_view platform_key);

}  // namespace velmora::updater
