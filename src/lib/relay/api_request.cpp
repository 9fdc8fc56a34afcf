/*
 * Turns the page's command arguments into an ApiRequest and provides the string helpers the relay
 * needs: method names in both directions, and joining a base URL with a path. Every member is
 * looked up with member, which never inserts a key. A typed reader then throws CommandError when
 * the value has the wrong type.
 */
#include "relay/api_request.hpp"

namespace velmora {

HttpMethod http_method_from_name(std::string_view name) {
  if (name == "POST") return HttpMethod::kPost;
  if (name == "PUT") return HttpMethod::kPut;
  if (name == "DELETE") return HttpMethod::kDelete;
  return HttpMethod::kGet;
}

const char* http_method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::kPost:
      return "POST";
    case HttpMethod::kPut:
      return "PUT";
    case HttpMethod::kDelete:
      return "DELETE";
    // kGet leaves the switch and shares the final return, so any value yields a name.
    case HttpMethod::kGet:
      break;
  }
  return "GET";
}

namespace {

const Json* member(const Json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::string required_string(const Json& input, const char* key) {
  const Json* value = member(input, key);
  // Missing and null are both reported as missing; only other non-strings get the type error.
  if (value == nullptr || value->is_null()) {
    throw CommandError(std::string("命令参数无效: 缺少 input.") + key);
  }
  if (!value->is_string())
    throw CommandError(std::string("命令参数无效: input.") + key + " 必须是字符串");
  return value->get<std::string>();
}

std::optional<std::string> optional_string(const Json& input, const char* key) {
  const Json* value = member(input, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string())
    throw CommandError(std::string("命令参数无效: input.") + key + " 必须是字符串");
  return value->get<std::string>();
}

}  // namespace

ApiRequest api_request_from_args(const Json& args) {
  // Arguments that are not an object count as lacking input, so an array gets the same error as an
  // empty object.
  const Json* input = args.is_object() ? member(args, "input") : nullptr;
  if (input == nullptr || !input->is_object()) throw CommandError("命令参数无效: 缺少 input 对象");

  ApiRequest request;
  request.base_url = required_string(*input, "baseUrl");
  request.path = required_string(*input, "path");
  // An absent or null method becomes GET; any given string still goes through
  // http_method_from_name.
  request.method = http_method_from_name(optional_string(*input, "method").value_or("GET"));
  request.token = optional_string(*input, "token").value_or("");
  if (const Json* body = member(*input, "body"); body != nullptr && !body->is_null()) {
    request.body = *body;
  }
  return request;
}

std::string join_api_url(std::string_view base_url, std::string_view path) {
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  while (path.starts_with('/')) path.remove_prefix(1);
  std::string url;
  url.reserve(base_url.size() + 1 + path.size());
  url.append(base_url).append("/").append(path);
  return url;
}

}  // namespace velmora
