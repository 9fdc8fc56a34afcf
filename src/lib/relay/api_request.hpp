#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command_registry.hpp"

namespace velmora {

enum class HttpMethod { kGet, kPost, kPut, kDelete };

// One request the page asks the host to send to the service.
struct ApiRequest {
  std::string base_url;
  std::string path;  // relative to base_url, may carry a query string the page already encoded
  HttpMethod method = HttpMethod::kGet;
  std::string token;         // empty: no Authorization header
  std::optional<Json> body;  // absent: nothing is sent, not even a content type
};

// Only the exact names "POST", "PUT" and "DELETE" pick those methods; anything else is a GET,
// so a page can never reach a verb the service does not expect.
HttpMethod http_method_from_name(std::string_view name);
const char* http_method_name(HttpMethod method);

// Decodes the command arguments {"input": ApiRequest}. Throws CommandError with the
// "命令参数无效:" prefix when a required member is missing or a member has the wrong type.
// A null method, token or body counts as absent.
ApiRequest api_request_from_args(const Json& args);

// Removes every trailing "/" of the base and every leading "/" of the path and joins them with
// exactly one "/". Nothing is escaped: the page builds and encodes its own query strings.
std::string join_api_url(std::string_view base_url, std::string_view path);

}  // namespace velmora
