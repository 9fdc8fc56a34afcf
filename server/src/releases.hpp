#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "updater/semver.hpp"

namespace velmora::server {

using Json = nlohmann::json;
using updater::SemVer;

// The releases folder: one subfolder per release holding `release.json`, the packages it names
// and each package's minisign signature `<package>.minisig`, all made offline. The service only
// reads them; it never holds a signing key. release.json:
//   {"version": "1.18.0", "title": "...", "notes": "...", "pub_date": "2025-06-01T08:00:00Z",
//    "is_force_update": false, "channel": "official",
//    "packages": {"linux-x86_64": "velmora-desk-1.18.0-x86_64.AppImage", ...}}
struct ReleasePackage {
  std::string url;
  std::string signature;  // base64 of the whole .minisig file
};

struct Release {
  SemVer version;
  std::string version_name;
  std::string title;
  std::string notes;
  std::string pub_date;
  std::string channel;
  bool force = false;
  std::map<std::string, ReleasePackage> packages;  // "<platform>-<arch>" -> package
};

// Reads every well-formed release under `folder`; a malformed one is reported through `warn`
// and left out, as is a package without its signature. Download links are
// `<public_origin>/releases/<subfolder>/<package>`.
std::vector<Release> load_releases(const std::string& folder, const std::string& public_origin,
                                   const std::function<void(const std::string&)>& warn);

struct UpdateQuery {
  SemVer current;
  std::string current_name;
  std::string platform_key;  // "<platform>-<arch>"
  std::string channel;
};

// Reads the query of the check and the feed; ApiError 400 for a missing or malformed value.
UpdateQuery parse_update_query(const std::function<std::string(const char*)>& param);

struct UpdateOffer {
  const Release* release = nullptr;  // the newest release for the platform
  bool force = false;                // some release newer than the running one must be installed
};

std::optional<UpdateOffer> find_update(const std::vector<Release>& releases,
                                       const UpdateQuery& query);

// `data` of the service's update check.
Json update_check_answer(const std::optional<UpdateOffer>& offer, const UpdateQuery& query);
// The feed object read by the desktop updater.
Json update_feed_answer(const UpdateOffer& offer);

}  // namespace velmora::server
