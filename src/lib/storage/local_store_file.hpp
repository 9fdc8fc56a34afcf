#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "command_registry.hpp"

namespace velmora {

// The per-user data file: the last saved sync document and the outbox of unsent changes.
// The host never looks inside `data` or the outbox items.
struct LocalStoreFile {
  std::uint32_t version = 1;
  Json data = nullptr;
  Json outbox = Json::array();
  std::int64_t updated_at = 0;
};

// "sync-data-" + the id with every code point outside [A-Za-z0-9-] replaced by "_" + ".json".
std::string store_file_name(std::string_view user_id);

// Throws CommandError "解析本地数据失败: …" for anything but exactly one object with all
// four members (extra members ignored, none repeated) and nothing but white space after it.
LocalStoreFile parse_store_file(std::string_view text);

// Two-space indented JSON, members in file order, no final newline.
// Throws CommandError "序列化本地数据失败: …".
std::string serialize_store_file(const LocalStoreFile& file);

bool is_valid_utf8(std::string_view text);

}  // namespace velmora
