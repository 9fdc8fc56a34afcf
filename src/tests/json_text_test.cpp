#include <gtest/gtest.h>

#include "command_registry.hpp"
#include "json/json_text.hpp"

namespace velmora {
namespace {

std::string indented(std::string_view text, int depth = 0) {
  std::string out;
  append_indented(out, text, depth);
  return out;
}

// The stored file's layout is what the JSON library writes; text the page sends must come out
// byte for byte the same, whatever white space it arrived with.
class IndentLikeLibraryTest : public ::testing::TestWithParam<std::string> {};

TEST_P(IndentLikeLibraryTest, MatchesTheLibrarysLayout) {
  Json value = Json::parse(GetParam());
  EXPECT_EQ(indented(GetParam()), value.dump(2, ' ', false));
  EXPECT_EQ(indented(value.dump()), value.dump(2, ' ', false));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, IndentLikeLibraryTest,
    ::testing::Values("null", "true", "\"text\"", "12", "{}", "[]", " { } ", "[[]]", "[{}, {}]",
                      R"({"a":{"b":[1,2,{"c":null}],"d":{}},"e":[]})",
                      "\t{\r\n \"a\" : [ true , false ] }\n",
                      R"({"用户":"名字\n\"引号\"\\","emoji":"😀"})",
                      R"([{"id":"t1","tags":["x","y"],"deleted":false}])",
                      // Long strings are scanned a word at a time: specials at every offset.
                      R"(["abcdefgh\"ijklmnop\\qrstuvwxyz0123\n456789用户abcdefghézzzzzzzz"])"));

TEST(IndentTest, StartsNestedLinesAtTheGivenDepth) {
  EXPECT_EQ(indented(R"({"a":[1]})", 1), "{\n    \"a\": [\n      1\n    ]\n  }");
}

struct BrokenText {
  const char* text;
  const char* fault;
};

class IndentRefusesTest : public ::testing::TestWithParam<BrokenText> {};

TEST_P(IndentRefusesTest, NamesTheFault) {
  try {
    indented(GetParam().text);
    FAIL() << "accepted " << GetParam().text;
  } catch (const JsonTextError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().fault), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, IndentRefusesTest,
    ::testing::Values(BrokenText{"", "缺少值"}, BrokenText{"[1,]", "无法识别的值"},
                      BrokenText{"{\"a\" 1}", "冒号"}, BrokenText{"{1:2}", "成员名"},
                      BrokenText{"[1 2]", "逗号"}, BrokenText{"[1", "意外结束"},
                      BrokenText{"{} {}", "多余内容"}, BrokenText{"01", "多余内容"},
                      BrokenText{"-", "无效的数字"}, BrokenText{"1.", "无效的数字"},
                      BrokenText{"1e+", "无效的数字"}, BrokenText{"tru", "无法识别的值"},
                      BrokenText{"\"abc", "没有结束"}, BrokenText{"\"a\x01\"", "控制字符"},
                      BrokenText{"\"\\x\"", "转义"}, BrokenText{"\"\\u12g4\"", "\\u"},
                      BrokenText{"\"\\ud800\"", "代理项"}, BrokenText{"\"\\udc00\\ud800\"", "代理项"},
                      BrokenText{"\"\\ud800x\"", "代理项"}, BrokenText{"\"\xff\"", "UTF-8"},
                      BrokenText{"\"\xed\xa0\x80\"", "UTF-8"},
                      BrokenText{"\"abcdefghijklm\x1fnopqrstu\"", "控制字符"},
                      BrokenText{"\"abcdefghijklmnop\xffqrstuvw\"", "UTF-8"},
                      BrokenText{"\"abcdefgh\\ud800abcdefghijk\"", "代理项"},
                      BrokenText{"\"abcdefghijklmnopqrstuvwxyz", "没有结束"}));

TEST(FindPathTest, FindsNestedMembersWithoutBuildingThem) {
  const std::string text =
      R"( {"cmd":"x","skip":{"data":"not this"},"args":{"input":{"userId":"u","data":[1,{"s":"]}\""}]}}} )";
  auto span = find_path(text, {"args", "input", "data"});
  ASSERT_TRUE(span);
  EXPECT_EQ(span->in(text), R"([1,{"s":"]}\""}])");
  EXPECT_EQ(find_path(text, {"cmd"})->in(text), "\"x\"");
  EXPECT_FALSE(find_path(text, {"args", "missing"}));
  EXPECT_FALSE(find_path(text, {"cmd", "inside"}));  // a string has no members
  EXPECT_FALSE(find_path("{}", {"a"}));
  EXPECT_THROW(find_path("[1]", {"a"}), JsonTextError);
  EXPECT_THROW(find_path(R"({"a":"open)", {"b"}), JsonTextError);
  EXPECT_THROW(find_path(R"({"a":[1,2)", {"a"}), JsonTextError);
}

}  // namespace
}  // namespace velmora
