#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ordered_json_parser.hpp"
#include "store.hpp"
#include "sync_contract.hpp"

namespace velmora::server {

using Json = nlohmann::json;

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

// The download domains of the sync contract, in its order.
const std::vector<SyncDomain>& sync_domains();
// One of the collections of the sync document (the contract's "collections").
bool is_sync_collection(std::string_view key);

struct ParsedUpload {
  std::vector<IncomingRecord> records;
  // Records that are not objects with a plain string id and a usable `updated_at`.
  int skipped = 0;
};

// Reads an upload body: every known collection it carries must be an array (else ApiError 400
// and nothing is written); records that cannot be stored are counted and left out, so one bad
// record in a replayed outbox never blocks the rest. A record must say when it changed with a
// non-negative number: a date text, null, true or a negative number would read as "no time",
// and a record without a time replaces any stored copy. Other keys are ignored. Records are kept
// with their members in the order sent.
ParsedUpload parse_upload(const OrderedJson& body);

}  // namespace velmora::server
