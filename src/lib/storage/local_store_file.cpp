#include "storage/local_store_file.hpp"

#include <limits>
#include <set>

namespace velmora {
namespace {

constexpr std::string_view kParseError = "解析本地数据失败: ";

// Decodes one code point starting at index; returns its length in bytes, or 0 when malformed.
size_t utf8_sequence_length(std::string_view text, size_t index) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  unsigned char lead = byte(index);
  size_t length;
  std::uint32_t code_point;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (index + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(index + i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(index + i) & 0x3F);
  }
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kSmallest[length] || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  return length;
}

[[noreturn]] void parse_failure(const std::string& reason) {
  throw CommandError(std::string(kParseError) + reason);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (size_t index = 0; index < text.size();) {
    size_t length = utf8_sequence_length(text, index);
    if (length == 0) return false;
    index += length;
  }
  return true;
}

std::string store_file_name(std::string_view user_id) {
  std::string name = "sync-data-";
  for (size_t index = 0; index < user_id.size();) {
    char c = user_id[index];
    bool passes = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-';
    size_t length = utf8_sequence_length(user_id, index);
    name += passes ? c : '_';
    // A stray byte counts as one code point of its own, so nothing is skipped silently.
    index += length == 0 ? 1 : length;
  }
  return name + ".json";
}

LocalStoreFile parse_store_file(std::string_view text) {
  std::set<std::string> top_level_keys;
  auto reject_repeated_members = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth == 1 && event == Json::parse_event_t::key) {
      std::string key = parsed.get<std::string>();
      if (!top_level_keys.insert(key).second) parse_failure("成员 \"" + key + "\" 重复出现");
    }
    return true;
  };

  Json root;
  try {
    root = Json::parse(text.begin(), text.end(), reject_repeated_members);
  } catch (const Json::parse_error& error) {
    parse_failure(error.what());
  }
  if (!root.is_object()) parse_failure("文件内容不是 JSON 对象");

  auto member = [&](const char* key) -> const Json& {
    auto found = root.find(key);
    if (found == root.end()) parse_failure(std::string("缺少成员 \"") + key + "\"");
    return *found;
  };

  LocalStoreFile file;
  const Json& version = member("version");
  if (!version.is_number_unsigned() ||
      version.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    parse_failure("成员 \"version\" 不是 32 位无符号整数");
  }
  file.version = version.get<std::uint32_t>();
  file.data = member("data");
  const Json& outbox = member("outbox");
  if (!outbox.is_array()) parse_failure("成员 \"outbox\" 不是数组");
  file.outbox = outbox;
  const Json& updated_at = member("updatedAt");
  bool fits_int64 = updated_at.is_number_integer() &&
                    (!updated_at.is_number_unsigned() ||
                     updated_at.get<std::uint64_t>() <=
                         static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  if (!fits_int64) parse_failure("成员 \"updatedAt\" 不是 64 位整数");
  file.updated_at = updated_at.get<std::int64_t>();
  return file;
}

std::string serialize_store_file(const LocalStoreFile& file) {
  Json root = Json::object();
  root["version"] = file.version;
  root["data"] = file.data;
  root["outbox"] = file.outbox;
  root["updatedAt"] = file.updated_at;
  try {
    return root.dump(2);
  } catch (const Json::exception& error) {
    throw CommandError(std::string("序列化本地数据失败: ") + error.what());
  }
}

}  // namespace velmora
