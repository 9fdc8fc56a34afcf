#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace velmora::server {

// Keeps members in the order they came: uploads are stored as sent.
using OrderedJson = nlohmann::ordered_json;

// Parses JSON text into an OrderedJson in time linear in the text; nullopt when it is not JSON.
// The library's own parser looks every member up one by one in the object so far, which makes
// an object of n members cost n² and let one upload of a few megabytes take a core for minutes.
// A member whose name repeats within its object keeps the place where the name first appeared
// and the value given last, as the app's own JSON.parse reads it.
std::optional<OrderedJson> parse_ordered_json(std::string_view text);

}  // namespace velmora::server
