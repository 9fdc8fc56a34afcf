/*
 * Works on JSON as raw text in two ways. find_path descends member by member with loose helpers
 * that only pair quotes and brackets (skip_string, skip_value, member_value) and returns the byte
 * span of the value it reaches. append_indented runs an Indenter, which checks the grammar as it
 * re-emits the text with line breaks, keeping open containers on a stack and scanning strings
 * eight plain bytes at a time. Every fault throws JsonTextError naming the byte offset where it
 * was found.
 */
#include "json/json_text.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

#include "json/utf8.hpp"

namespace velmora {
namespace {

[[noreturn]] void fault(const std::string& what, std::size_t at) {
  // The message ends with the byte offset of the fault.
  throw JsonTextError(what + "（位置 " + std::to_string(at) + "）");
}

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

// Past the closing quote of the string opening at `at`, escapes passed over unchecked.
std::size_t skip_string(std::string_view text, std::size_t at) {
  // The search starts after the opening quote.
  for (std::size_t index = at + 1;;) {
    const void* quote = std::memchr(text.data() + index, '"', text.size() - index);
    if (!quote) fault("字符串没有结束", at);
    std::size_t end = static_cast<const char*>(quote) - text.data();
    std::size_t backslashes = 0;
    while (end - backslashes > at + 1 && text[end - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return end + 1;
    index = end + 1;
  }
}

// Past the value starting at `at` (no white space before it), matching brackets only.
std::size_t skip_value(std::string_view text, std::size_t at) {
  if (at >= text.size()) fault("缺少值", at);
  char first = text[at];
  if (first == '"') return skip_string(text, at);
  // A scalar runs up to white space, a comma, a closing bracket or the end of the text, and is not
  // checked.
  if (first != '{' && first != '[') {
    while (at < text.size() && !is_space(text[at]) && text[at] != ',' && text[at] != '}' &&
           text[at] != ']') {
      ++at;
    }
    return at;
  }
  // Strings are skipped whole so brackets inside them are not counted; any closing bracket lowers
  // the depth.
  std::size_t depth = 0;
  for (std::size_t index = at; index < text.size();) {
    char c = text[index];
    if (c == '"') {
      index = skip_string(text, index);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if ((c == '}' || c == ']') && --depth == 0) return index + 1;
    ++index;
  }
  // Reached when the text ends before the depth falls back to zero.
  fault("括号没有闭合", at);
}

// Where the value of member `name` of the object opening at `object` starts.
std::optional<std::size_t> member_value(std::string_view text, std::string_view name,
                                        std::size_t object) {
  // `object` is the index of the opening '{'.
  std::size_t at = skip_space(text, object + 1);
  if (at < text.size() && text[at] == '}') return std::nullopt;
  for (;;) {
    if (at >= text.size() || text[at] != '"') fault("此处应为成员名", at);
    std::size_t name_end = skip_string(text, at);
    // Names are compared as written: the page's serialiser escapes nothing in a plain name.
    bool wanted = text.substr(at + 1, name_end - at - 2) == name;
    at = skip_space(text, name_end);
    if (at >= text.size() || text[at] != ':') fault("成员名之后应为冒号", at);
    at = skip_space(text, at + 1);
    // Returns at the first matching name, so later duplicates are never reached.
    if (wanted) return at;
    at = skip_space(text, skip_value(text, at));
    if (at < text.size() && text[at] == '}') return std::nullopt;
    if (at >= text.size() || text[at] != ',') fault("此处应为逗号或结束括号", at);
    at = skip_space(text, at + 1);
  }
}

// Whether the eight bytes at `index` are all printable ASCII other than '"' and '\\', which a
// string takes as they are: most of a document is such text, checked a word at a time.
bool plain_ascii(std::string_view text, std::size_t index) {
  // Callers guarantee that eight bytes remain from `index`.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::uint64_t word;
  std::memcpy(&word, text.data() + index, sizeof word);
  // Sets the high bit of each byte of `value` that is zero; XOR with a repeated character turns
  // that character's bytes into zeros.
  auto has_zero_byte = [&](std::uint64_t value) { return (value - kOnes) & ~value & kHighs; };
  std::uint64_t special = word & kHighs;              // 0x80 and above
  // Subtracting 0x20 from a byte below 0x20 borrows into its high bit; ~word leaves out bytes
  // whose high bit was already set. E.g. '\n' (0x0A) is flagged, 'A' (0x41) gives 0x21 and is not.
  special |= (word - 0x20 * kOnes) & ~word & kHighs;  // below 0x20
  special |= has_zero_byte(word ^ ('"' * kOnes));
  special |= has_zero_byte(word ^ ('\\' * kOnes));
  return special == 0;
}

// Writes a checked JSON value, indented, in one pass; containers are tracked on a stack
// rather than by recursion, so no document is too deep for it.
class Indenter {
 public:
  Indenter(std::string& out, std::string_view text, int depth)
      : out_(out), text_(text), base_(depth) {}

  void run() {
    // The first value may open a container; the loop then takes a comma (next member or element)
    // or the innermost container's closing bracket until none is open.
    at_ = skip_space(text_, 0);
    value();
    while (!open_.empty()) {
      at_ = skip_space(text_, at_);
      if (at_ >= text_.size()) fault("文本意外结束", at_);
      char c = text_[at_];
      bool in_object = open_.back() == '{';
      if (c == ',') {
        at_ = skip_space(text_, at_ + 1);
        out_ += ',';
        new_line(open_.size());
        if (in_object) member_name();
        value();
      } else if (c == (in_object ? '}' : ']')) {
        ++at_;
        open_.pop_back();
        // The closing bracket goes on its own line at its parent's level, which is the stack size
        // after the pop.
        new_line(open_.size());
        out_ += c;
      } else {
        fault("此处应为逗号或结束括号", at_);
      }
    }
    // Anything but white space after the value is a fault.
    if (skip_space(text_, at_) != text_.size()) fault("值之后还有多余内容", at_);
  }

 private:
  void new_line(std::size_t level) {
    out_ += '\n';
    // Example: base 1 and level 2 give six spaces.
    out_.append(2 * (base_ + level), ' ');
  }

  // Opens a container, or writes it whole when it is empty; leaves at_ on its first value.
  void value() {
    if (at_ >= text_.size()) fault("缺少值", at_);
    char c = text_[at_];
    if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      std::size_t inside = skip_space(text_, at_ + 1);
      out_ += c;
      // An empty container is written as {} or [] with no line break inside.
      if (inside < text_.size() && text_[inside] == close) {
        out_ += close;
        at_ = inside + 1;
        return;
      }
      at_ = inside;
      open_.push_back(c);
      new_line(open_.size());
      if (c == '{') member_name();
      // Writes the first member or element; the following ones come through run's comma branch.
      value();
      return;
    }
    if (c == '"') return string();
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    // Literals match by prefix: in nullx, null is written and the x then faults where a separator
    // or the end is expected.
    for (std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(at_, word.size()) == word) {
        out_ += word;
        at_ += word.size();
        return;
      }
    }
    fault("无法识别的值", at_);
  }

  void member_name() {
    if (at_ >= text_.size() || text_[at_] != '"') fault("此处应为成员名", at_);
    string();
    at_ = skip_space(text_, at_);
    if (at_ >= text_.size() || text_[at_] != ':') fault("成员名之后应为冒号", at_);
    out_ += ": ";
    at_ = skip_space(text_, at_ + 1);
  }

  void string() {
    std::size_t start = at_;
    std::size_t index = at_ + 1;
    bool pending_high_surrogate = false;
    for (;;) {
      // The fast path pauses while a high surrogate waits, so the next unit is examined on its
      // own.
      while (!pending_high_surrogate && index + 8 <= text_.size() && plain_ascii(text_, index)) {
        index += 8;
      }
      if (index >= text_.size()) fault("字符串没有结束", start);
      auto c = static_cast<unsigned char>(text_[index]);
      if (c == '"') break;
      if (c < 0x20) fault("字符串中有未转义的控制字符", index);
      if (c == '\\') {
        if (index + 1 >= text_.size()) fault("字符串没有结束", start);
        char escape = text_[index + 1];
        if (escape == 'u') {
          unsigned unit = hex4(index + 2);
          bool high = unit >= 0xD800 && unit <= 0xDBFF;
          bool low = unit >= 0xDC00 && unit <= 0xDFFF;
          if (pending_high_surrogate != low) fault("代理项没有成对出现", index);
          pending_high_surrogate = high;
          index += 6;
          continue;
        }
        // strchr finds the terminator when given '\0', hence the separate check.
        if (std::strchr("\"\\/bfnrt", escape) == nullptr || escape == '\0') {
          fault("无效的转义序列", index);
        }
        index += 2;
      } else if (c < 0x80) {
        index += 1;
      } else {
        std::size_t length = utf8_sequence_length(text_, index);
        if (length == 0) fault("字符串不是有效的 UTF-8", index);
        index += length;
      }
      if (pending_high_surrogate) fault("代理项没有成对出现", index);
    }
    if (pending_high_surrogate) fault("代理项没有成对出现", index);
    // The string is copied exactly as written, quotes and escapes included.
    out_.append(text_.substr(start, index + 1 - start));
    at_ = index + 1;
  }

  // Reads exactly four hex digits in either case: 00e9 gives 233.
  unsigned hex4(std::size_t at) const {
    if (at + 4 > text_.size()) fault("无效的 \\u 转义", at);
    unsigned unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      char c = text_[i];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        fault("无效的 \\u 转义", at);
      }
      unit = unit * 16 + digit;
    }
    return unit;
  }

  void number() {
    std::size_t start = at_;
    std::size_t index = at_;
    auto digits = [&] {
      std::size_t first = index;
      while (index < text_.size() && text_[index] >= '0' && text_[index] <= '9') ++index;
      if (index == first) fault("无效的数字", start);
    };
    if (text_[index] == '-') ++index;
    // A leading zero takes one digit only, so in 012 the number ends after 0 and the 1 then faults
    // as unexpected.
    if (index < text_.size() && text_[index] == '0') {
      ++index;
    } else {
      digits();
    }
    if (index < text_.size() && text_[index] == '.') {
      ++index;
      digits();
    }
    if (index < text_.size() && (text_[index] == 'e' || text_[index] == 'E')) {
      ++index;
      // The exponent's sign is optional, its digits are not.
      if (index < text_.size() && (text_[index] == '+' || text_[index] == '-')) ++index;
      digits();
    }
    out_.append(text_.substr(start, index - start));
    at_ = index;
  }

  std::string& out_;
  std::string_view text_;
  int base_;
  std::size_t at_ = 0;
  std::vector<char> open_;  // '{' or '[' per container still open, innermost last
};

}  // namespace

std::optional<JsonSpan> find_path(std::string_view text,
                                  std::initializer_list<std::string_view> path) {
  std::size_t at = skip_space(text, 0);
  // The text must hold an object even for an empty path; later steps that are not objects give
  // nullopt instead of throwing.
  if (at >= text.size() || text[at] != '{') fault("不是 JSON 对象", at);
  for (std::string_view name : path) {
    if (at >= text.size() || text[at] != '{') return std::nullopt;
    std::optional<std::size_t> value = member_value(text, name, at);
    if (!value) return std::nullopt;
    at = *value;
  }
  // For a scalar the span ends before any white space that follows it.
  return JsonSpan{at, skip_value(text, at)};
}

void append_indented(std::string& out, std::string_view text, int depth) {
  Indenter(out, text, depth).run();
}

}  // namespace velmora
