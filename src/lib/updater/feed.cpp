/*
 * Builds the update feed's URL and reads the server's reply. expand_feed_url fills the template
 * with percent-encoded values. parse_feed_answer checks the status, parses the JSON and drops
 * versions that are not newer. It then takes the download from the platform's entry or, failing
 * that, from the top level. Every problem becomes a CommandError that starts with the same
 * "检查更新失败: " prefix.
 */
#include "updater/feed.hpp"

#include <cctype>

namespace velmora::updater {
namespace {

constexpr const char* kCheckFailed = "检查更新失败: ";

[[noreturn]] void malformed(const std::string& what) {
  throw CommandError(kCheckFailed + std::string("the update feed is not a valid release JSON (") +
                     what + ")");
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    // Only letters, digits and "-._~" pass through. Every other byte, including "/", "&", "=" and
    // each byte of a multi-byte UTF-8 character, becomes %XX; for example, "1.0 beta" becomes
    // "1.0%20beta".
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return encoded;
}

void replace_all(std::string& text, std::string_view placeholder, const std::string& value) {
  // The search resumes after the inserted value, so a value containing the placeholder text is not
  // expanded again.
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

bool is_http_url(const std::string& url) {
  std::string scheme;
  for (char c : url.substr(0, url.find(':'))) scheme += static_cast<char>(std::tolower(c));
  return (scheme == "http" || scheme == "https") && url.find("://") == scheme.size();
}

// The download of a feed object: both members must be non-empty strings.
bool read_download(const Json& holder, FeedRelease& release) {
  // False means "no download here", which lets the caller fall back; members that are present but
  // wrong throw instead.
  if (!holder.is_object()) return false;
  auto url = holder.find("url");
  auto signature = holder.find("signature");
  if (url == holder.end() || signature == holder.end()) return false;
  if (!url->is_string() || !signature->is_string() || url->get<std::string>().empty() ||
      signature->get<std::string>().empty()) {
    malformed("download `url` and `signature` must be non-empty strings");
  }
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  if (!is_http_url(release.url)) malformed("download `url` must be an http(s) address");
  return true;
}

}  // namespace

std::string expand_feed_url(std::string_view url_template, std::string_view current_version,
                            std::string_view target, std::string_view arch) {
  std::string url(url_template);
  replace_all(url, "{{current_version}}", percent_encode(current_version));
  replace_all(url, "{{target}}", percent_encode(target));
  replace_all(url, "{{arch}}", percent_encode(arch));
  return url;
}

std::optional<FeedRelease> parse_feed_answer(long status, std::string_view body,
                                             const SemVer& current, std::string_view platform_key) {
  // 204 is checked before the body is looked at, so an empty reply is fine.
  if (status == 204) return std::nullopt;
  if (status != 200) {
    throw CommandError(kCheckFailed + std::string("更新服务器返回了意外的状态 ") +
                       std::to_string(status));
  }
  // Parsing with exceptions off yields a discarded value instead of throwing, so the failure
  // carries the update-check wording.
  Json feed = Json::parse(body, nullptr, false);
  if (feed.is_discarded()) {
    throw CommandError(kCheckFailed + std::string("failed to parse the update feed JSON"));
  }
  if (!feed.is_object()) malformed("not an object");

  auto version_member = feed.find("version");
  if (version_member == feed.end() || !version_member->is_string()) malformed("no `version`");
  auto version = SemVer::parse(version_member->get<std::string>());
  if (!version) malformed("`version` is not a semantic version");
  // An equal or older version ends here, before notes, dates or downloads are checked at all.
  if (!is_newer(*version, current)) return std::nullopt;

  FeedRelease release;
  // The version is kept as the feed wrote it, not re-rendered from the parsed SemVer.
  release.version = version_member->get<std::string>();
  // Notes of the wrong type are silently ignored, unlike a pub_date that is not a string.
  if (auto notes = feed.find("notes"); notes != feed.end() && notes->is_string()) {
    release.notes = notes->get<std::string>();
  }
  if (auto date = feed.find("pub_date"); date != feed.end() && !date->is_null()) {
    if (!date->is_string()) malformed("`pub_date` must be a string");
    release.pub_date = date->get<std::string>();
  }

  bool found = false;
  if (auto platforms = feed.find("platforms"); platforms != feed.end()) {
    if (!platforms->is_object()) malformed("`platforms` must be an object");
    if (auto entry = platforms->find(std::string(platform_key)); entry != platforms->end()) {
      // A listed platform entry that is incomplete is an error; it does not fall back to the
      // top-level download.
      if (!read_download(*entry, release)) malformed("incomplete download entry");
      found = true;
    }
  }
  // The fallback is used when `platforms` is absent or has no entry for this key.
  if (!found && !read_download(feed, release)) {
    throw CommandError(kCheckFailed + std::string("更新源中没有适用于当前系统（") +
                       std::string(platform_key) + "）的安装包");
  }
  // This move is the last step because every read above works on iterators into `feed`.
  release.raw = std::move(feed);
  return release;
}

}  // namespace velmora::updater
