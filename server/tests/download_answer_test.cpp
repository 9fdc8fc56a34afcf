// Download answers built from stored record text, and the buffers they are built in.

#include "download_answer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace velmora::server {
namespace {

const SyncDomain kTodo{"todo", {"todos", "todo_groups", "todo_execution_records"}};

constexpr const char* kExpected =
    R"({"success":true,"message":"","data":{)"
    R"("todos":[{"id":"t1","name":"买菜\n\"两斤\""},{"id":"t2"}],)"
    R"("todo_groups":[],)"
    R"("todo_execution_records":[{"id":"e1","z":1,"a":2},{"id":"e2","from_mobile":[1,2]}],)"
    R"("last_sync_timestamp":1750000000123}})";

AnswerText answer_of_mixed_records(BufferPool& buffers, std::size_t piece_bytes,
                                   std::size_t join_bytes) {
  DownloadAnswer answer(kTodo, buffers, piece_bytes, join_bytes);
  // Stored text goes out byte for byte: member order, escapes and unknown fields included.
  answer.add("todo_execution_records", R"({"id":"e1","z":1,"a":2})");
  answer.add("todos", R"({"id":"t1","name":"买菜\n\"两斤\""})");
  answer.add("todo_execution_records", R"({"id":"e2","from_mobile":[1,2]})");
  answer.add("todos", R"({"id":"t2"})");
  return answer.finish(1'750'000'000'123, std::nullopt, std::nullopt);
}

TEST(DownloadAnswerTest, GroupsRecordsByCollectionInTheDomainsOrderAndKeepsTheirText) {
  BufferPool buffers(4, 1 << 20);
  const AnswerText text =
      answer_of_mixed_records(buffers, DownloadAnswer::kPieceBytes, DownloadAnswer::kJoinBytes);
  ASSERT_EQ(text.pieces.size(), 1u);  // a small answer goes out in one piece
  EXPECT_EQ(text.joined(), kExpected);
  EXPECT_EQ(text.size, text.joined().size());
  EXPECT_FALSE(nlohmann::json::parse(text.joined(), nullptr, false).is_discarded());
}

TEST(DownloadAnswerTest, ALargeAnswerComesInPiecesThatJoinToTheSameText) {
  BufferPool buffers(4, 1 << 20);
  const AnswerText text = answer_of_mixed_records(buffers, 30, 30);
  EXPECT_GT(text.pieces.size(), 3u);
  for (const auto& piece : text.pieces) EXPECT_FALSE(piece->empty());
  EXPECT_EQ(text.joined(), kExpected);
  EXPECT_EQ(text.size, text.joined().size());
}

TEST(DownloadAnswerTest, AnAnswerBuiltInPiecesGoesOutAsOneWhenItIsSmallEnough) {
  BufferPool buffers(4, 1 << 20);
  const AnswerText text = answer_of_mixed_records(buffers, 30, std::string(kExpected).size());
  ASSERT_EQ(text.pieces.size(), 1u);
  EXPECT_EQ(*text.pieces.front(), kExpected);
}

struct TailCase {
  const char* name;
  std::optional<std::int64_t> sync_time;
  std::optional<bool> has_more;
  const char* tail;
};

class DownloadAnswerTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(DownloadAnswerTailTest, CarriesSyncTimeAndPagingOnlyWhenGiven) {
  const TailCase& c = GetParam();
  BufferPool buffers(4, 1 << 20);
  const SyncDomain countdown{"countdown", {"countdowns"}};
  DownloadAnswer answer(countdown, buffers);
  const AnswerText text = answer.finish(42, c.sync_time, c.has_more);
  EXPECT_EQ(text.joined(),
            std::string(R"({"success":true,"message":"","data":{"countdowns":[],)") + c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadAnswerTailTest,
    ::testing::Values(
        TailCase{"plain", std::nullopt, std::nullopt, R"("last_sync_timestamp":42}})"},
        TailCase{"sync_time", 7, std::nullopt, R"("last_sync_timestamp":42,"sync_time":7}})"},
        TailCase{"more", std::nullopt, true, R"("last_sync_timestamp":42,"has_more":true}})"},
        TailCase{"last_page", 7, false,
                 R"("last_sync_timestamp":42,"sync_time":7,"has_more":false}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadAnswerTest, RefusesARecordOfAnotherDomain) {
  BufferPool buffers(4, 1 << 20);
  DownloadAnswer answer(kTodo, buffers);
  EXPECT_THROW(answer.add("countdowns", R"({"id":"c"})"), std::logic_error);
}

// Puts buffers of these capacities into the pool's idle list.
void keep(BufferPool& pool, const std::vector<std::size_t>& capacities) {
  std::vector<BufferPool::Buffer> taken;
  for (std::size_t capacity : capacities) {
    taken.push_back(pool.take());
    taken.back()->reserve(capacity);
  }
}

TEST(BufferPoolTest, HandsOutTheSmallestKeptBufferThatFitsElseTheLargest) {
  struct Case {
    std::vector<std::size_t> kept;
    std::size_t wanted;
    std::size_t handed_out;  // capacity at least this, and below the next kept size
  };
  const std::vector<Case> cases = {
      {{1000, 300'000, 50'000}, 40'000, 50'000},   {{1000, 300'000, 50'000}, 500, 1000},
      {{1000, 300'000, 50'000}, 0, 1000},          {{1000, 300'000, 50'000}, 290'000, 300'000},
      {{1000, 300'000, 50'000}, 600'000, 300'000},  // none fits: the one that grows least
      {{300'000, 50'000}, 50'000, 50'000},
  };
  for (const Case& c : cases) {
    BufferPool pool(8, 1 << 20);
    keep(pool, c.kept);
    ASSERT_EQ(pool.idle(), c.kept.size());
    const BufferPool::Buffer buffer = pool.take(c.wanted);
    EXPECT_TRUE(buffer->empty());
    std::size_t next = SIZE_MAX;
    for (std::size_t kept : c.kept) {
      if (kept > c.handed_out) next = std::min(next, kept);
    }
    EXPECT_GE(buffer->capacity(), c.handed_out) << "wanted " << c.wanted;
    EXPECT_LT(buffer->capacity(), next) << "wanted " << c.wanted;
    EXPECT_EQ(pool.idle(), c.kept.size() - 1);
  }
}

TEST(BufferPoolTest, HandsBackAReturnedBufferEmptyWithItsCapacity) {
  BufferPool pool(2, 1 << 20);
  const std::string* first = nullptr;
  {
    auto buffer = pool.take();
    buffer->assign(100'000, 'x');
    first = buffer.get();
    auto held = buffer;  // a response still sending it
    buffer.reset();
    EXPECT_EQ(pool.idle(), 0u);
  }
  EXPECT_EQ(pool.idle(), 1u);
  const auto again = pool.take();
  EXPECT_EQ(again.get(), first);
  EXPECT_TRUE(again->empty());
  EXPECT_GE(again->capacity(), 100'000u);
}

TEST(BufferPoolTest, KeepsNeitherOversizedBuffersNorMoreThanItsLimit) {
  BufferPool pool(2, 1 << 16);
  {
    auto huge = pool.take();
    huge->assign(1 << 20, 'x');
  }
  EXPECT_EQ(pool.idle(), 0u);
  {
    auto a = pool.take();
    auto b = pool.take();
    auto c = pool.take();
  }
  EXPECT_EQ(pool.idle(), 2u);
}

}  // namespace
}  // namespace velmora::server
