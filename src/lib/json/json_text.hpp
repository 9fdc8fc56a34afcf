#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

// JSON handled as text, for documents too big to be worth building: finding a member's value
// and writing a value out indented, each in one pass over the bytes.

class JsonTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a value sits in a text: [begin, end).
struct JsonSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view in(std::string_view text) const { return text.substr(begin, end - begin); }
};

// The value at `path`, member names from the outside in, in the object `text` holds (white
// space allowed around it); nullopt when a member is missing or a step is not an object. Values
// passed over are only matched for brackets and strings, not checked: the caller checks what it
// takes. Of repeated members the first wins. Throws JsonTextError when the text is not an
// object or breaks off.
std::optional<JsonSpan> find_path(std::string_view text,
                                  std::initializer_list<std::string_view> path);

// Appends the one JSON value in `text` indented by two spaces per level, the first line at
// `depth` levels: "key": value, one member or element per line, {} and [] for empty ones —
// the layout nlohmann's dump(2) and JSON.stringify(value, null, 2) both write. Strings and
// numbers are copied as written. The whole text is checked as it goes (grammar, escapes,
// UTF-8, paired surrogates, nothing after the value); on a fault JsonTextError is thrown and
// `out` may hold a partial value.
void append_indented(std::string& out, std::string_view text, int depth);

}  // namespace velmora
