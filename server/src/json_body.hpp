#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "api_error.hpp"
#include "ordered_json_parser.hpp"

namespace velmora::server {

using Json = nlohmann::json;

// Deeper bodies are refused before parsing: writing such a value back out would recurse once
// per level, and no record of the sync document comes near this.
inline constexpr int kMaxJsonDepth = 64;

// Whether JSON text nests no deeper than `limit`, counted outside strings without parsing.
bool within_json_depth(std::string_view text, int limit);

// The request body as a JSON object; ApiError 400 with a Chinese message otherwise.
Json parse_json_object(std::string_view body);
// The same with members kept in the order sent (see parse_ordered_json for repeated names).
OrderedJson parse_ordered_json_object(std::string_view body);

// Field readers for request objects; each throws ApiError 400 naming the field.
std::string required_string(const Json& object, const char* key);
// A required string naming something (a key, a session): control characters get 400.
std::string required_identifier(const Json& object, const char* key);
bool optional_bool(const Json& object, const char* key, bool fallback);

}  // namespace velmora::server
