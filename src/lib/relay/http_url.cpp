/*
 * Parses a URL with libcurl's URL API and refuses every scheme but http and https. It then reads
 * scheme, host and port back from that same handle to form the origin.
 */
#include "relay/http_url.hpp"

#include <algorithm>
#include <cctype>

namespace velmora {

std::string UrlOrigin::text() const { return scheme + "://" + host + ":" + port; }

namespace {

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Copies one part out of the handle and frees libcurl's buffer; any error code becomes a UrlError
// carrying libcurl's message.
std::string url_part(CURLU* url, CURLUPart part, unsigned int flags) {
  char* value = nullptr;
  CURLUcode code = curl_url_get(url, part, &value, flags);
  if (code != CURLUE_OK) throw UrlError(std::string("地址无效（") + curl_url_strerror(code) + "）");
  std::string text(value);
  curl_free(value);
  return text;
}

}  // namespace

HttpUrl parse_http_url(const std::string& text, const CURLU* base) {
  // Older libcurl declares the copy's source without const; it is only read.
  CurlUrl url(base != nullptr ? curl_url_dup(const_cast<CURLU*>(base)) : curl_url());
  if (!url) throw UrlError("地址无效（内存不足）");
  // No flags: no scheme is guessed, nothing is encoded, spaces and control characters are refused.
  CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0);
  if (code != CURLUE_OK) throw UrlError(std::string("地址无效（") + curl_url_strerror(code) + "）");

  UrlOrigin origin;
  origin.scheme = lower_ascii(url_part(url.get(), CURLUPART_SCHEME, 0));
  // The scheme is lowered first, so "HTTPS" is accepted as well.
  if (origin.scheme != "http" && origin.scheme != "https") {
    throw UrlError("不支持的协议 " + origin.scheme + "（只允许 http 和 https）");
  }
  origin.host = lower_ascii(url_part(url.get(), CURLUPART_HOST, 0));
  origin.port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return HttpUrl{std::move(url), std::move(origin)};
}

}  // namespace velmora
