#include "ordered_json_parser.hpp"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::server {
namespace {

using Members = OrderedJson::object_t::Container;

// An object or array still being read, and where its next value goes.
struct OpenValue {
  OrderedJson* value;
  std::size_t next_member = 0;  // objects: the member the last name chose
  // Objects past a few members: each name's place, so a repeated name is found at once.
  std::unordered_map<std::string, std::size_t> places;
};

// Small objects, the usual record, are searched from the start; an index only pays off later.
constexpr std::size_t kMembersBeforeIndex = 8;

// Builds the value from the library's SAX events, in the shape of its own DOM builder but with
// each object's member names indexed.
class OrderedBuilder {
 public:
  using number_integer_t = OrderedJson::number_integer_t;
  using number_unsigned_t = OrderedJson::number_unsigned_t;
  using number_float_t = OrderedJson::number_float_t;
  using string_t = OrderedJson::string_t;
  using binary_t = OrderedJson::binary_t;

  bool null() { return place(nullptr); }
  bool boolean(bool value) { return place(value); }
  bool number_integer(number_integer_t value) { return place(value); }
  bool number_unsigned(number_unsigned_t value) { return place(value); }
  bool number_float(number_float_t value, const string_t&) { return place(value); }
  bool string(string_t& value) { return place(std::move(value)); }
  bool binary(binary_t& value) { return place(OrderedJson::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(OrderedJson::object()); }
  bool start_array(std::size_t) { return open(OrderedJson::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    OpenValue& object = open_.back();
    Members& members = object.value->get_ref<OrderedJson::object_t&>();
    if (const auto seen = find_member(object, members, name)) {
      object.next_member = *seen;
      return true;
    }
    object.next_member = members.size();
    if (!object.places.empty() || members.size() + 1 > kMembersBeforeIndex) {
      if (object.places.empty()) {
        for (std::size_t i = 0; i < members.size(); ++i) object.places.emplace(members[i].first, i);
      }
      object.places.emplace(name, members.size());
    }
    members.emplace_back(std::move(name), nullptr);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  OrderedJson take() { return std::move(root_); }

 private:
  static std::optional<std::size_t> find_member(const OpenValue& object, const Members& members,
                                                const string_t& name) {
    if (!object.places.empty()) {
      const auto found = object.places.find(name);
      if (found == object.places.end()) return std::nullopt;
      return found->second;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == name) return i;
    }
    return std::nullopt;
  }

  // Puts a value where it belongs and answers where it now lives. A pointer into the parent
  // stays good: the parent gets no new member until this value is closed.
  template <typename Value>
  OrderedJson* put(Value&& value) {
    if (open_.empty()) {
      root_ = std::forward<Value>(value);
      return &root_;
    }
    OpenValue& parent = open_.back();
    if (parent.value->is_array()) {
      parent.value->get_ref<OrderedJson::array_t&>().emplace_back(std::forward<Value>(value));
      return &parent.value->back();
    }
    Members& members = parent.value->get_ref<OrderedJson::object_t&>();
    OrderedJson& slot = members[parent.next_member].second;
    slot = std::forward<Value>(value);
    return &slot;
  }

  template <typename Value>
  bool place(Value&& value) {
    put(std::forward<Value>(value));
    return true;
  }

  bool open(OrderedJson empty) {
    OrderedJson* value = put(std::move(empty));
    open_.push_back(OpenValue{value});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  OrderedJson root_;
  std::vector<OpenValue> open_;
};

}  // namespace

std::optional<OrderedJson> parse_ordered_json(std::string_view text) {
  OrderedBuilder builder;
  if (!OrderedJson::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
  return builder.take();
}

}  // namespace velmora::server
