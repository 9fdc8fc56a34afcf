#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store.hpp"

namespace velmora::server {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A download domain and the collections its download returns. The "sync" domain also carries
// the task and todo collections, so a client that falls back to the "sync" answer when one of
// those domains failed still receives them.
struct SyncDomain {
  std::string name;
  std::vector<std::string> collections;
};

// Finds a collection among some names. A user's records of one collection tend to come in
// runs, so the name found last is tried first.
class CollectionLookup {
 public:
  explicit CollectionLookup(const std::vector<std::string>& names) : names_(names) {}

  // Its position among the names.
  std::optional<std::size_t> find(std::string_view name);

 private:
  const std::vector<std::string>& names_;
  std::size_t last_ = 0;
};

const std::vector<SyncDomain>& sync_domains();
const SyncDomain* find_sync_domain(std::string_view name);
// One of the eighteen collections of the sync document.
bool is_sync_collection(std::string_view key);

struct ParsedUpload {
  std::vector<IncomingRecord> records;
  int skipped = 0;  // records that are not objects with a string id
};

// Reads an upload body: every known collection it carries must be an array (else ApiError 400
// and nothing is written); records that cannot be stored are counted and left out, so one bad
// record in a replayed outbox never blocks the rest. Other keys are ignored. Records are kept
// with their members in the order sent.
ParsedUpload parse_upload(const OrderedJson& body);

}  // namespace velmora::server
