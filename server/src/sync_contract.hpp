#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

// One call of the sync contract: its domain, its path and the collections it carries, in the
// order a download answers them.
struct SyncDomain {
  std::string name;
  std::vector<std::string> collections;
  std::string path = {};
};

// Which collections the sync document has and which call moves which of them, as written in
// sync_contract.json. The UI reads the same file, so both sides agree by construction.
//
// The "sync" download also carries the task and todo collections, so a client that falls back
// to the "sync" answer when one of those domains failed still receives them. Each collection
// goes up by exactly one upload call; the service takes every known collection by each of them.
struct SyncContract {
  std::vector<std::string> collections;
  std::vector<SyncDomain> downloads;
  std::vector<SyncDomain> uploads;
};

// Reads contract text. Throws std::runtime_error when it is not of the contract's shape, or a
// collection name is not plain lower-case letters, digits and "_" (names go into answers
// unescaped).
SyncContract parse_sync_contract(std::string_view text);

// The contract built into the service, read once.
const SyncContract& sync_contract();

// The text of sync_contract.json as it was at build time (a generated source).
std::string_view sync_contract_text();

}  // namespace velmora::server
