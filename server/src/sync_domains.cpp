#include "sync_domains.hpp"

#include <algorithm>

#include "api_error.hpp"
#include "control_characters.hpp"
#include "sync_rules.hpp"

namespace velmora::server {
namespace {

// Ids are client-made UUIDs; anything this long is not one and would only bloat the index.
constexpr std::size_t kMaxIdLength = 200;

const std::vector<std::string>& all_collections() { return sync_contract().collections; }

std::optional<IncomingRecord> read_record(const std::string& collection,
                                          const OrderedJson& record) {
  if (!record.is_object()) return std::nullopt;
  const auto id = record.find("id");
  if (id == record.end() || !id->is_string()) return std::nullopt;
  const auto& id_text = id->get_ref<const std::string&>();
  if (id_text.empty() || id_text.size() > kMaxIdLength || has_control_characters(id_text)) {
    return std::nullopt;
  }
  const auto updated_at = record.find("updated_at");
  if (updated_at == record.end()) return std::nullopt;
  const auto time = upload_time_in_ms(*updated_at);
  if (!time) return std::nullopt;
  return IncomingRecord{collection, id_text, *time, record.dump()};
}

}  // namespace

const std::vector<SyncDomain>& sync_domains() { return sync_contract().downloads; }

std::optional<std::size_t> CollectionLookup::find(std::string_view name) {
  if (last_ < names_.size() && names_[last_] == name) return last_;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return last_ = i;
  }
  return std::nullopt;
}

bool is_sync_collection(std::string_view key) {
  const auto& keys = all_collections();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

ParsedUpload parse_upload(const OrderedJson& body) {
  if (!body.is_object()) throw bad_request("请求体必须是 JSON 对象");
  // One pass over the body's members, however many a client sends: looking each collection up
  // in turn would cost the number of collections times the number of members. Every collection
  // is checked before any is read, so a refused body writes nothing.
  const auto& names = all_collections();
  std::vector<const OrderedJson*> sent(names.size(), nullptr);
  CollectionLookup lookup(names);
  for (const auto& [key, value] : body.get_ref<const OrderedJson::object_t&>()) {
    const auto position = lookup.find(key);
    if (!position) continue;
    if (!value.is_array()) throw bad_request("字段 " + key + " 必须是数组");
    sent[*position] = &value;
  }
  ParsedUpload upload;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!sent[i]) continue;
    for (const OrderedJson& record : *sent[i]) {
      if (auto parsed = read_record(names[i], record)) {
        upload.records.push_back(std::move(*parsed));
      } else {
        ++upload.skipped;
      }
    }
  }
  return upload;
}

}  // namespace velmora::server
