#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "api_error.hpp"

namespace velmora::server {

using Json = nlohmann::json;
// Keeps members in the order they came: uploads are stored as sent, and this parses faster.
using OrderedJson = nlohmann::ordered_json;

// Deeper bodies are refused before parsing: writing such a value back out would recurse once
// per level, and no record of the sync document comes near this.
inline constexpr int kMaxJsonDepth = 64;

// Whether JSON text nests no deeper than `limit`, counted outside strings without parsing.
bool within_json_depth(std::string_view text, int limit);

// The request body as a JSON object; ApiError 400 with a Chinese message otherwise.
template <typename J = Json>
J parse_json_object(std::string_view body) {
  if (!within_json_depth(body, kMaxJsonDepth)) throw bad_request("请求体嵌套层级过深");
  J value = J::parse(body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) throw bad_request("请求体不是有效的 JSON");
  if (!value.is_object()) throw bad_request("请求体必须是 JSON 对象");
  return value;
}

// Field readers for request objects; each throws ApiError 400 naming the field.
std::string required_string(const Json& object, const char* key);
// A required string naming something (a key, a session): control characters get 400.
std::string required_identifier(const Json& object, const char* key);
bool optional_bool(const Json& object, const char* key, bool fallback);

}  // namespace velmora::server
