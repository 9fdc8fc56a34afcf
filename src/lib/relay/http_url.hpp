#pragma once

#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace velmora {

// Scheme, host and port of a URL, lower-cased, with the scheme's default port filled in:
// two URLs may share credentials only when these are equal.
struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::string port;

  bool operator==(const UrlOrigin&) const = default;
  std::string text() const;  // "scheme://host:port"
};

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// The URL cannot be used for a request to the service; what() is a Chinese cause.
class UrlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A parsed http or https URL. The transfer is given this very handle, so the origin that was
// checked is the one that is contacted: no second parser can read the text differently.
struct HttpUrl {
  CurlUrl handle;
  UrlOrigin origin;
};

// Parses an absolute URL, or, given a base, resolves a reference (such as a redirect target)
// against it. Adds no escaping. Throws UrlError for malformed text or another scheme.
HttpUrl parse_http_url(const std::string& text, const CURLU* base = nullptr);

}  // namespace velmora
