/*
 * Loads the releases folder into Release records and answers desktop update requests from them.
 * load_releases walks each subfolder holding a release.json, and read_release checks that manifest
 * and keeps only the packages whose file and .minisig signature are both present. Each download
 * URL is built from the public origin and the percent-encoded folder and file names. A request
 * becomes an UpdateQuery through parse_update_query, find_update picks the newest matching
 * release, and update_check_answer or update_feed_answer shape the JSON; an UpdateOffer points
 * into the loaded vector, so that vector must outlive it.
 */
#include "releases.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "api_error.hpp"
#include "secrets.hpp"

namespace velmora::server {
namespace {

namespace fs = std::filesystem;

// A signature file is a few hundred bytes; anything bigger is not one.
constexpr std::uintmax_t kMaxSignatureSize = 4096;

// Accepts only a name that stays inside the release folder: non-empty, no leading dot (so neither
// "." nor ".." nor a hidden file), and no forward or back slash.
bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

// Platform and arch must each be 1 to 32 letters, digits, '_' or '-'; they are joined with '-'
// into the package key, so "linux" and "x86_64" give "linux-x86_64".
bool is_query_word(const std::string& text) {
  if (text.empty() || text.size() > 32) return false;
  for (const char c : text) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  }
  return true;
}

// Every byte outside letters, digits and -_.~ becomes %XX in upper-case hex, high nibble first: a
// space (0x20) gives "%20" and '/' gives "%2F", so a name cannot add path segments to the URL.
std::string url_segment(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Returns base64 of the whole file, or nothing when it cannot be sized, is empty, is larger than
// kMaxSignatureSize, or does not start with "untrusted comment:"; the size is checked before
// reading, so an oversized file is never loaded.
std::optional<std::string> read_signature(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error || size == 0 || size > kMaxSignatureSize) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str().rfind("untrusted comment:", 0) != 0) return std::nullopt;
  return base64(text.str());
}

std::string text_member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<Release> read_release(const fs::path& dir, const std::string& public_origin,
                                    const std::function<void(const std::string&)>& warn) {
  const fs::path manifest = dir / "release.json";
  std::ifstream in(manifest);
  // With exceptions off, malformed or missing JSON parses to a discarded value, which the
  // is_object check below rejects.
  const Json json = Json::parse(in, nullptr, false);
  const auto complain = [&](const std::string& why) {
    warn("release " + manifest.string() + " skipped: " + why);
    return std::nullopt;
  };
  if (!json.is_object()) return complain("not a JSON object");
  Release release;
  release.version_name = text_member(json, "version");
  const auto version = SemVer::parse(release.version_name);
  if (!version) return complain("\"version\" is not a semantic version");
  release.version = *version;
  release.title = text_member(json, "title");
  release.notes = text_member(json, "notes");
  release.pub_date = text_member(json, "pub_date");
  release.channel = text_member(json, "channel");
  // The default matches the channel parse_update_query gives a request that names none.
  if (release.channel.empty()) release.channel = "official";
  const auto force = json.find("is_force_update");
  release.force = force != json.end() && force->is_boolean() && force->get<bool>();
  const auto packages = json.find("packages");
  if (packages == json.end() || !packages->is_object()) return complain("no \"packages\" object");
  const std::string folder = dir.filename().string();
  // A bad package is warned about and skipped while the rest of the release stays; if every
  // package fails, the release keeps an empty map and so never matches a query.
  for (const auto& [key, value] : packages->items()) {
    if (!value.is_string() || !is_plain_file_name(value.get<std::string>())) {
      warn("release " + manifest.string() + ": package " + key + " is not a plain file name");
      continue;
    }
    const std::string file = value.get<std::string>();
    if (!fs::is_regular_file(dir / file)) {
      warn("release " + manifest.string() + ": package " + file + " is missing");
      continue;
    }
    const auto signature = read_signature(dir / (file + ".minisig"));
    if (!signature) {
      warn("release " + manifest.string() + ": package " + file + " has no minisign signature");
      continue;
    }
    // The folder name, not the version, forms the path: folder "1.18.0" with file "a b.AppImage"
    // gives <origin>/releases/1.18.0/a%20b.AppImage.
    release.packages[key] = {
        public_origin + "/releases/" + url_segment(folder) + "/" + url_segment(file), *signature};
  }
  return release;
}

}  // namespace

std::vector<Release> load_releases(const std::string& folder, const std::string& public_origin,
                                   const std::function<void(const std::string&)>& warn) {
  std::vector<Release> releases;
  if (folder.empty()) return releases;
  std::error_code error;
  // With the error_code overload, a folder that cannot be opened gives an empty loop instead of an
  // exception, and the failure is reported once after the loop.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!entry.is_directory() || !fs::is_regular_file(entry.path() / "release.json")) continue;
    if (auto release = read_release(entry.path(), public_origin, warn)) {
      releases.push_back(std::move(*release));
    }
  }
  if (error) warn("releases folder " + folder + " cannot be read: " + error.message());
  return releases;
}

UpdateQuery parse_update_query(const std::function<std::string(const char*)>& param) {
  UpdateQuery query;
  query.current_name = param("current_version_name");
  const auto current = SemVer::parse(query.current_name);
  if (!current) throw bad_request("current_version_name 不是有效的版本号");
  query.current = *current;
  const std::string platform = param("platform");
  const std::string arch = param("arch");
  if (!is_query_word(platform)) throw bad_request("platform 参数无效");
  if (!is_query_word(arch)) throw bad_request("arch 参数无效");
  query.platform_key = platform + "-" + arch;
  query.channel = param("channel");
  if (query.channel.empty()) query.channel = "official";
  return query;
}

std::optional<UpdateOffer> find_update(const std::vector<Release>& releases,
                                       const UpdateQuery& query) {
  UpdateOffer offer;
  for (const Release& release : releases) {
    if (release.channel != query.channel || !release.packages.contains(query.platform_key) ||
        !updater::is_newer(release.version, query.current)) {
      continue;
    }
    // A forced release stays forced after a newer optional one appears: skipping it is what
    // the force forbids.
    offer.force = offer.force || release.force;
    // For example, with 1.0.0 running, a forced 1.1.0 and an optional 1.2.0 produce an offer of
    // 1.2.0 with force true.
    if (!offer.release || updater::is_newer(release.version, offer.release->version)) {
      offer.release = &release;
    }
  }
  if (!offer.release) return std::nullopt;
  return offer;
}

Json update_check_answer(const std::optional<UpdateOffer>& offer, const UpdateQuery& query) {
  if (!offer) {
    return {{"has_update", false},
            {"version_name", query.current_name},
            {"title", ""},
            {"message", "当前已是最新版本"},
            {"is_force_update", false},
            {"download_url", ""},
            {"client", "desktop"}};
  }
  // at() cannot miss when the offer came from find_update with this same query, because that
  // function only picks releases holding query.platform_key.
  const Release& release = *offer->release;
  return {{"has_update", true},
          {"version_name", release.version_name},
          {"title", release.title.empty() ? "澜刻 " + release.version_name : release.title},
          {"message", release.notes},
          {"is_force_update", offer->force},
          {"download_url", release.packages.at(query.platform_key).url},
          {"pub_date", release.pub_date},
          {"client", "desktop"}};
}

// Unlike the check answer, this lists every package of the release with its URL and signature, and
// it leaves pub_date out when the manifest gave none.
Json update_feed_answer(const UpdateOffer& offer) {
  const Release& release = *offer.release;
  Json platforms = Json::object();
  for (const auto& [key, package] : release.packages) {
    platforms[key] = {{"url", package.url}, {"signature", package.signature}};
  }
  Json feed = {{"version", release.version_name},
               {"notes", release.notes},
               {"title", release.title.empty() ? "澜刻 " + release.version_name : release.title},
               {"is_force_update", offer.force},
               {"platforms", platforms}};
  if (!release.pub_date.empty()) feed["pub_date"] = release.pub_date;
  return feed;
}

}  // namespace velmora::server
