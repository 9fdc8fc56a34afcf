#include "storage/local_store_file.hpp"

#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "json/json_text.hpp"
#include "json/utf8.hpp"

namespace velmora {
namespace {

constexpr std::string_view kParseError = "解析本地数据失败: ";

[[noreturn]] void parse_failure(const std::string& reason) {
  throw CommandError(std::string(kParseError) + reason);
}

// Reads the file's top level in one pass: repeated members are caught as they appear, the
// members that are needed are built, and everything else (extra members, and `data` when it
// is skipped) is only checked for syntax: building a 30 MB document only for a save to replace
// it costs twice as much as checking it.
class StoreFileReader final : public nlohmann::json_sax<Json> {
 public:
  explicit StoreFileReader(StoreData data) : read_data_(data == StoreData::kRead) {}

  bool null() override { return value(nullptr); }
  bool boolean(bool flag) override { return value(flag); }
  bool number_integer(number_integer_t number) override { return value(number); }
  bool number_unsigned(number_unsigned_t number) override { return value(number); }
  bool number_float(number_float_t number, const string_t&) override { return value(number); }
  bool string(string_t& text) override { return value(std::move(text)); }
  bool binary(binary_t& bytes) override { return value(Json::binary(std::move(bytes))); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (depth_ == 1) {
      if (!seen_.insert(name).second) return fail("成员 \"" + name + "\" 重复出现");
      target_ = member_target(name);
      return true;
    }
    if (target_) slot_ = &(*open_.back())[name];
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const Json::exception& error) override {
    return fail(error.what());
  }

  const std::string& error() const { return error_; }
  bool has(const char* name) const { return seen_.contains(name); }

  Json version;
  Json data;
  Json outbox;
  Json updated_at;

 private:
  Json* member_target(const std::string& name) {
    if (name == "version") return &version;
    if (name == "data") return read_data_ ? &data : nullptr;
    if (name == "outbox") return &outbox;
    if (name == "updatedAt") return &updated_at;
    return nullptr;  // extra members are dropped at the next write anyway
  }

  // Puts a value where the member being built expects its next one.
  Json* place(Json&& value) {
    if (open_.empty()) {
      *target_ = std::move(value);
      return target_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool value(Json&& scalar) {
    if (depth_ == 0) return fail("文件内容不是 JSON 对象");
    if (target_) place(std::move(scalar));
    return true;
  }

  bool open(Json&& container) {
    if (depth_ == 0 && !container.is_object()) return fail("文件内容不是 JSON 对象");
    if (depth_ > 0 && target_) open_.push_back(place(std::move(container)));
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ > 0 && target_) open_.pop_back();
    return true;
  }

  bool fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return false;
  }

  bool read_data_;
  int depth_ = 0;  // 1 inside the file's object
  std::set<std::string> seen_;
  Json* target_ = nullptr;   // the member being built; null while skipping
  std::vector<Json*> open_;  // its containers still open, innermost last
  Json* slot_ = nullptr;     // inside an object: where the value of the last key goes
  std::string error_;
};

// Writes a member's value straight into the file's text at the member's depth. This is the
// library's own serialiser, the one dump() runs; dump() always starts at the top level, and
// indenting its output afterwards costs a second buffer of the document's size and 40% more
// time on a 30 MB document.
void append_member_value(std::string& out, const Json& value) {
  nlohmann::detail::serializer<Json> serializer(
      nlohmann::detail::output_adapter<char, std::string>(out), ' ');
  serializer.dump(value, /*pretty_print=*/true, /*ensure_ascii=*/false, /*indent_step=*/2,
                  /*current_indent=*/2);
}

// Everything after `data`.
void append_tail(std::string& out, const LocalStoreFile& file) {
  out += ",\n  \"outbox\": ";
  append_member_value(out, file.outbox);
  out += ",\n  \"updatedAt\": " + std::to_string(file.updated_at) + "\n}";
}

}  // namespace

std::string store_file_name(std::string_view user_id) {
  std::string name = "sync-data-";
  for (size_t index = 0; index < user_id.size();) {
    char c = user_id[index];
    bool passes = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-';
    size_t length = utf8_sequence_length(user_id, index);
    name += passes ? c : '_';
    // A stray byte counts as one code point of its own, so nothing is skipped silently.
    index += length == 0 ? 1 : length;
  }
  return name + ".json";
}

LocalStoreFile parse_store_file(std::string_view text, StoreData data) {
  StoreFileReader reader(data);
  if (!Json::sax_parse(text.begin(), text.end(), &reader)) parse_failure(reader.error());

  auto require = [&](const char* key) {
    if (!reader.has(key)) parse_failure(std::string("缺少成员 \"") + key + "\"");
  };
  for (const char* key : {"version", "data", "outbox", "updatedAt"}) require(key);

  LocalStoreFile file;
  const Json& version = reader.version;
  if (!version.is_number_unsigned() ||
      version.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    parse_failure("成员 \"version\" 不是 32 位无符号整数");
  }
  file.version = version.get<std::uint32_t>();
  file.data = std::move(reader.data);
  if (!reader.outbox.is_array()) parse_failure("成员 \"outbox\" 不是数组");
  file.outbox = std::move(reader.outbox);
  const Json& updated_at = reader.updated_at;
  bool fits_int64 = updated_at.is_number_integer() &&
                    (!updated_at.is_number_unsigned() ||
                     updated_at.get<std::uint64_t>() <=
                         static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  if (!fits_int64) parse_failure("成员 \"updatedAt\" 不是 64 位整数");
  file.updated_at = updated_at.get<std::int64_t>();
  return file;
}

std::string serialize_store_file(const LocalStoreFile& file) {
  try {
    std::string out = "{\n  \"version\": " + std::to_string(file.version) + ",\n  \"data\": ";
    append_member_value(out, file.data);
    append_tail(out, file);
    return out;
  } catch (const Json::exception& error) {
    throw CommandError(std::string("序列化本地数据失败: ") + error.what());
  }
}

void serialize_store_file_with_document(const LocalStoreFile& file, std::string_view document,
                                        std::string& out) {
  out.clear();
  // Indenting adds about a third to a compact document.
  out.reserve(document.size() + document.size() / 2 + 256);
  out += "{\n  \"version\": " + std::to_string(file.version) + ",\n  \"data\": ";
  try {
    append_indented(out, document, 1);
  } catch (const JsonTextError& error) {
    throw CommandError(std::string("命令参数无效: data 不是有效的 JSON: ") + error.what());
  }
  try {
    append_tail(out, file);
  } catch (const Json::exception& error) {
    throw CommandError(std::string("序列化本地数据失败: ") + error.what());
  }
}

}  // namespace velmora
