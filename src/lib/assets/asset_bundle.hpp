#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// One file of the built UI as stored in the executable: gzip bytes at `offset` in the blob.
struct EmbeddedAsset {
  const char* path;  // "/index.html", "/assets/index-abc.js", ...
  const char* mime;
  std::size_t offset;
  std::size_t size;
  std::size_t raw_size;
};

struct AssetContent {
  std::string_view mime;
  std::string bytes;
};

class AssetBundle {
 public:
  AssetBundle(std::span<const EmbeddedAsset> table, const unsigned char* blob);

  // Looks the path up exactly (query and fragment already removed); "/" means "/index.html".
  std::optional<AssetContent> read(std::string_view path) const;
  std::size_t size() const { return table_.size(); }

 private:
  std::span<const EmbeddedAsset> table_;
  const unsigned char* blob_;
};

// The bundle compiled into this executable (generated at build time).
const AssetBundle& embedded_assets();

std::string_view mime_type_for(std::string_view path);

// gzip in, raw bytes out; throws std::runtime_error on corrupt input.
std::string gunzip(std::string_view compressed, std::size_t expected_size = 0);
std::string gzip(std::string_view raw);

}  // namespace velmora
