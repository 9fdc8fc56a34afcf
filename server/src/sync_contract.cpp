/*
 * Turns the sync contract's JSON text into a SyncContract, refusing any text not of its shape.
 * parse_sync_contract reads the top-level "collections" through names_of, then "downloads" and
 * "uploads" through calls_of, which check each entry's domain, path and collections. Every refusal
 * goes through refuse. The `where` text passed down builds each message's location, for example
 * "downloads of sync path".
 */
#include "sync_contract.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace velmora::server {
namespace {

using Json = nlohmann::json;

// Every refusal surfaces as std::runtime_error with the "sync contract: " prefix.
[[noreturn]] void refuse(const std::string& what) {
  throw std::runtime_error("sync contract: " + what);
}

const Json& member(const Json& object, const char* key, const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end()) refuse(where + " has no \"" + key + "\"");
  return *found;
}

std::string text_of(const Json& value, const std::string& where) {
  // Rejects both non-string values and the empty string.
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
    refuse(where + " must be a non-empty string");
  }
  return value.get<std::string>();
}

bool is_plain_name(const std::string& name) {
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return !name.empty();
}

std::vector<std::string> names_of(const Json& value, const std::string& where) {
  if (!value.is_array()) refuse(where + " must be an array");
  std::vector<std::string> names;
  for (const Json& item : value) {
    std::string name = text_of(item, where + " item");
    if (!is_plain_name(name)) refuse(where + ": \"" + name + "\" is not a plain name");
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<SyncDomain> calls_of(const Json& contract, const char* key) {
  const Json& list = member(contract, key, "the contract");
  if (!list.is_array()) refuse(std::string(key) + " must be an array");
  std::vector<SyncDomain> calls;
  for (const Json& call : list) {
    if (!call.is_object()) refuse(std::string(key) + " must hold objects");
    SyncDomain domain;
    domain.name = text_of(member(call, "domain", key), std::string(key) + " domain");
    const std::string where = std::string(key) + " of " + domain.name;
    domain.path = text_of(member(call, "path", where), where + " path");
    domain.collections = names_of(member(call, "collections", where), where + " collections");
    calls.push_back(std::move(domain));
  }
  return calls;
}

}  // namespace

SyncContract parse_sync_contract(std::string_view text) {
  // With no callback and exceptions turned off, malformed JSON yields a discarded value rather
  // than throwing. It then fails is_object, so bad syntax is reported by refuse like a wrong
  // shape.
  const Json contract = Json::parse(text, nullptr, false);
  if (!contract.is_object()) refuse("not a JSON object");
  SyncContract parsed;
  parsed.collections = names_of(member(contract, "collections", "the contract"), "collections");
  parsed.downloads = calls_of(contract, "downloads");
  parsed.uploads = calls_of(contract, "uploads");
  return parsed;
}

const SyncContract& sync_contract() {
  // The function-local static is initialised once, even across threads. If parsing throws, the
  // exception reaches the caller and the next call tries again.
  static const SyncContract contract = parse_sync_contract(sync_contract_text());
  return contract;
}

}  // namespace velmora::server
