// Reading JSON text with members in the order sent, repeated names included.

#include "ordered_json_parser.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora::server {
namespace {

// A name repeated past the point where members get an index, and one before it.
std::string wide_object_with_repeat() {
  // Members k0 through k19 come first, so the later "k3" and "k15" repeat names already stored,
  // one near the start and one near the end. The expected output keeps each at its first place
  // with its last value.
  std::string text = "{";
  for (int i = 0; i < 20; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  return text + "\"k3\":\"again\",\"k15\":[true],\"k20\":20}";
}

struct TextCase {
  const char* name;
  std::string text;
  // Compact output: no spaces and members in sent order.
  std::string written;  // the value written back out
  friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }
};

class OrderedJsonParserTest : public ::testing::TestWithParam<TextCase> {};

// Each case is checked twice, against the hand-written text and against the library's own parser,
// so the expectation and the library must agree.
TEST_P(OrderedJsonParserTest, WritesBackWhatTheLibrarysOwnParserReads) {
  const TextCase& c = GetParam();
  const auto parsed = parse_ordered_json(c.text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->dump(), c.written);
  // The library's own, slower reader is the reference for every case.
  EXPECT_EQ(parsed->dump(), OrderedJson::parse(c.text).dump());
}

// The name generator uses each case's name field, so failures report e.g. scalar_root instead of
// an index.
INSTANTIATE_TEST_SUITE_P(
    Texts, OrderedJsonParserTest,
    ::testing::Values(
        TextCase{"members_in_sent_order", R"({"z":1,"a":2,"m":{"y":3,"b":4}})",
                 R"({"z":1,"a":2,"m":{"y":3,"b":4}})"},
        TextCase{"arrays_and_scalars", R"([ null, true, false, -7, 18446744073709551615, 1.5,
                 "t\u00e9xt", [], {} ])",
                 R"([null,true,false,-7,18446744073709551615,1.5,"téxt",[],{}])"},
        TextCase{"scalar_root", R"("only")", R"("only")"},
        TextCase{"repeated_name_keeps_first_place_and_last_value",
                 R"({"id":"a","n":1,"updated_at":"x","n":2,"updated_at":5})",
                 R"({"id":"a","n":2,"updated_at":5})"},
        TextCase{"repeated_name_replaces_a_whole_object", R"({"a":{"b":{"c":1}},"d":0,"a":[1]})",
                 R"({"a":[1],"d":0})"},
        TextCase{"repeated_names_in_nested_objects_stay_apart",
                 R"([{"a":1,"a":2},{"a":3},{"x":{"a":4,"a":5},"a":6}])",
                 R"([{"a":2},{"a":3},{"x":{"a":5},"a":6}])"},
        TextCase{"repeated_name_in_a_wide_object", wide_object_with_repeat(),
                 R"({"k0":0,"k1":1,"k2":2,"k3":"again","k4":4,"k5":5,"k6":6,"k7":7,"k8":8,)"
                 R"("k9":9,"k10":10,"k11":11,"k12":12,"k13":13,"k14":14,"k15":[true],"k16":16,)"
                 R"("k17":17,"k18":18,"k19":19,"k20":20})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each text fails for a different reason: empty input, unclosed object, trailing comma, missing
// colon, missing comma between array items, truncated literal, text after the value, a number
// beyond double range, and a lone high surrogate escape.
TEST(OrderedJsonParser, RefusesTextThatIsNotJson) {
  for (const char* text : {"", "{", R"({"a":1,})", R"({"a" 1})", "[1 2]", "nul", R"({"a":1}x)",
                           "1e999", R"("\ud800")"}) {
    EXPECT_FALSE(parse_ordered_json(text)) << text;
  }
}

}  // namespace
}  // namespace velmora::server
