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

// Whether parsing builds the document held in `data` or only checks its syntax.
enum class StoreData { kRead, kSkip };

// Throws CommandError "解析本地数据失败: …" for anything but exactly one object with all
// four members (extra members ignored, none repeated) and nothing but white space after it.
// With StoreData::kSkip the whole text is still checked, but `data` comes back null: a save
// that replaces the document need not build the old one.
LocalStoreFile parse_store_file(std::string_view text, StoreData data = StoreData::kRead);

// Two-space indented JSON, members in file order, no final newline.
// Throws CommandError "序列化本地数据失败: …".
std::string serialize_store_file(const LocalStoreFile& file);
// The same with the JSON text `document` written in place of file.data, so a document the page
// sends never has to be built. Throws CommandError "命令参数无效: …" when the text is not JSON.
// Written into `out`, which is cleared first: a caller that saves often keeps one buffer, since
// touching 40 MB of fresh memory costs more than indenting into it.
void serialize_store_file_with_document(const LocalStoreFile& file, std::string_view document,
                                        std::string& out);

}  // namespace velmora
