/*
 * Serves the UI files compiled into the executable. A table maps each exact path to a gzip slice
 * of one shared blob, and read inflates the matching slice again on every call. mime_type_for
 * picks a content type from the file extension. gzip and gunzip both use zlib's gzip framing (16 +
 * MAX_WBITS), so one's output is the other's input.
 */
#include "assets/asset_bundle.hpp"

#include <zlib.h>

#include <array>
#include <stdexcept>

namespace velmora {

AssetBundle::AssetBundle(std::span<const EmbeddedAsset> table, const unsigned char* blob)
    : table_(table), blob_(blob) {}

std::optional<AssetContent> AssetBundle::read(std::string_view path) const {
  // Empty and "/" both mean the start page. Any other path must match a table entry byte for byte.
  if (path.empty() || path == "/") path = "/index.html";
  // Linear scan where the first equal path wins; nothing is cached, so repeated reads decompress
  // again.
  for (const EmbeddedAsset& asset : table_) {
    if (path == asset.path) {
      std::string_view compressed(reinterpret_cast<const char*>(blob_ + asset.offset), asset.size);
      return AssetContent{asset.mime, gunzip(compressed, asset.raw_size)};
    }
  }
  return std::nullopt;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  for (const auto& [extension, mime] : kTypes) {
    // Suffix test in table order, case-sensitive. "app.mjs" does not end in ".js" but does end in
    // ".mjs", while "LOGO.PNG" matches nothing and falls back to octet-stream.
    if (path.size() >= extension.size() && path.substr(path.size() - extension.size()) == extension) {
      return mime;
    }
  }
  return "application/octet-stream";
}

std::string gunzip(std::string_view compressed, std::size_t expected_size) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
  std::string out;
  // expected_size only pre-sizes the buffer; 0 is allowed and just means growing as needed.
  out.reserve(expected_size);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::array<char, 64 * 1024> chunk{};
  int status = Z_OK;
  // Each pass gives inflate a fresh 64 KiB chunk and appends only the bytes it actually wrote.
  while (status != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&stream);
      throw std::runtime_error("corrupt embedded asset");
    }
    out.append(chunk.data(), chunk.size() - stream.avail_out);
    // Input is used up while output space is left over and no stream end was seen. The data
    // stopped before the gzip trailer, which would otherwise loop forever.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      throw std::runtime_error("truncated embedded asset");
    }
  }
  inflateEnd(&stream);
  return out;
}

std::string gzip(std::string_view raw) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound sizes the buffer so one Z_FINISH call can finish the stream. Any other status
  // throws.
  std::string out(deflateBound(&stream, raw.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  // Trims the worst-case buffer down to the bytes actually produced.
  out.resize(stream.total_out);
  return out;
}

}  // namespace velmora
