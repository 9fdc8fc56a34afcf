/*
 * Turns request bodies into JSON objects and reads typed fields from them, with every refusal
 * thrown as a 400 carrying a Chinese message. Both parse functions check nesting depth on the raw
 * text first, then parse without exceptions, and share object_or_refusal for the invalid-JSON and
 * not-an-object cases. The field readers treat a null member the same as a missing one.
 */
#include "json_body.hpp"

#include <optional>
#include <utility>

#include "api_error.hpp"
#include "control_characters.hpp"

namespace velmora::server {

bool within_json_depth(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  // Brackets inside string literals are skipped, and a backslash hides the next character, so
  // "a\"[" stays one string. Example: {"k":"[[["} reaches depth 1 only. Each opener is checked as
  // it is counted, so the scan stops at the first one past the limit.
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

namespace {

void check_depth(std::string_view body) {
  if (!within_json_depth(body, kMaxJsonDepth)) throw bad_request("请求体嵌套层级过深");
}

template <typename J>
J object_or_refusal(std::optional<J> value) {
  if (!value) throw bad_request("请求体不是有效的 JSON");
  if (!value->is_object()) throw bad_request("请求体必须是 JSON 对象");
  return std::move(*value);
}

}  // namespace

Json parse_json_object(std::string_view body) {
  check_depth(body);
  Json value = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  // A discarded value becomes nullopt, so this parser reports malformed text through the same
  // refusal as the ordered one.
  return object_or_refusal(value.is_discarded() ? std::nullopt : std::optional(std::move(value)));
}

OrderedJson parse_ordered_json_object(std::string_view body) {
  check_depth(body);
  return object_or_refusal(parse_ordered_json(body));
}

std::string required_string(const Json& object, const char* key) {
  const auto found = object.find(key);
  // An explicit null is reported as missing rather than as the wrong type.
  if (found == object.end() || found->is_null()) {
    throw bad_request(std::string("缺少字段 ") + key);
  }
  if (!found->is_string()) throw bad_request(std::string("字段 ") + key + " 必须是字符串");
  return found->get<std::string>();
}

std::string required_identifier(const Json& object, const char* key) {
  std::string text = required_string(object, key);
  if (has_control_characters(text)) throw bad_request(std::string("字段 ") + key + " 含有控制字符");
  return text;
}

bool optional_bool(const Json& object, const char* key, bool fallback) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return fallback;
  if (!found->is_boolean()) throw bad_request(std::string("字段 ") + key + " 必须是布尔值");
  return found->get<bool>();
}

}  // namespace velmora::server
