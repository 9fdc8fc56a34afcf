// Download answers built from stored record text, and the buffers they are built in.

#include "download_answer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace velmora::server {
namespace {

// The collection order here fixes where each array sits in the answer, whatever order records are
// added in.
const SyncDomain kTodo{"todo", {"todos", "todo_groups", "todo_execution_records"}};

// Records keep their order within a collection, and an empty collection still appears as an empty
// array.
constexpr const char* kExpected =
    R"({"success":true,"message":"","data":{)"
    R"("todos":[{"id":"t1","name":"买菜\n\"两斤\""},{"id":"t2"}],)"
    R"("todo_groups":[],)"
    R"("todo_execution_records":[{"id":"e1","z":1,"a":2},{"id":"e2","from_mobile":[1,2]}],)"
    R"("last_sync_timestamp":1750000000123}})";

// Adds records of two collections interleaved, so finishing must regroup them; the byte sizes are
// passed through so tests can force small pieces.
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
  // With 30-byte pieces and joining also capped at 30, the answer of over a hundred bytes stays in
  // several pieces.
  const AnswerText text = answer_of_mixed_records(buffers, 30, 30);
  EXPECT_GT(text.pieces.size(), 3u);
  for (const auto& piece : text.pieces) EXPECT_FALSE(piece.text().empty());
  EXPECT_EQ(text.joined(), kExpected);
  EXPECT_EQ(text.size, text.joined().size());
}

TEST(DownloadAnswerTest, AnAnswerBuiltInPiecesGoesOutAsOneWhenItIsSmallEnough) {
  BufferPool buffers(4, 1 << 20);
  // Joining capped at exactly the answer's size still joins it, so an answer joins when its size
  // is within the cap.
  const AnswerText text = answer_of_mixed_records(buffers, 30, std::string(kExpected).size());
  ASSERT_EQ(text.pieces.size(), 1u);
  EXPECT_EQ(text.pieces.front().text(), kExpected);
}

// Records of one collection only: the answer is finished in the piece they were written to,
// wherever the collection stands among the domain's.
TEST(DownloadAnswerTest, AnswerOfOneCollectionIsOnePieceWhereverItsCollectionStands) {
  struct Case {
    const char* collection;
    const char* data;  // between the head and the tail
  };
  const Case cases[] = {
      {"todos", R"("todos":[{"id":"a"},{"id":"b"}],"todo_groups":[],"todo_execution_records":[],)"},
      {"todo_groups",
       R"("todos":[],"todo_groups":[{"id":"a"},{"id":"b"}],"todo_execution_records":[],)"},
      {"todo_execution_records",
       R"("todos":[],"todo_groups":[],"todo_execution_records":[{"id":"a"},{"id":"b"}],)"},
  };
  for (const Case& c : cases) {
    BufferPool buffers(4, 1 << 20);
    // Joining is set below the answer's size: an answer in place needs no joining at all.
    DownloadAnswer answer(kTodo, buffers, DownloadAnswer::kPieceBytes, 10);
    answer.add(c.collection, R"({"id":"a"})");
    answer.add(c.collection, R"({"id":"b"})");
    // Finishing with 9, 8 and true writes last_sync_timestamp, sync_time and has_more, in that
    // order.
    const AnswerText text = answer.finish(9, 8, true);
    const std::string expected = std::string(R"({"success":true,"message":"","data":{)") + c.data +
                                 R"("last_sync_timestamp":9,"sync_time":8,"has_more":true}})";
    ASSERT_EQ(text.pieces.size(), 1u) << c.collection;
    EXPECT_EQ(text.pieces.front().text(), expected);
    EXPECT_EQ(text.size, expected.size());
  }
}

TEST(DownloadAnswerTest, OneCollectionInSeveralPiecesIsStillJoinedWhole) {
  BufferPool buffers(4, 1 << 20);
  // Each record is 10 bytes, so 15-byte pieces hold roughly one record each; the 1 MiB cap then
  // joins all of them into one piece.
  DownloadAnswer answer(kTodo, buffers, 15, 1 << 20);
  for (const char* id : {"a", "b", "c"}) {
    answer.add("todo_groups", std::string(R"({"id":")") + id + R"("})");
  }
  const AnswerText text = answer.finish(1, std::nullopt, std::nullopt);
  ASSERT_EQ(text.pieces.size(), 1u);
  EXPECT_EQ(text.joined(),
            R"({"success":true,"message":"","data":{"todos":[],)"
            R"("todo_groups":[{"id":"a"},{"id":"b"},{"id":"c"}],"todo_execution_records":[],)"
            R"("last_sync_timestamp":1}})");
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
  // Default piece and join sizes; with no records the only collection is an empty array.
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
  // A collection outside the domain throws logic_error instead of being dropped or added to the
  // answer.
  EXPECT_THROW(answer.add("countdowns", R"({"id":"c"})"), std::logic_error);
}

// Puts buffers of these capacities into the pool's idle list.
void keep(BufferPool& pool, const std::vector<std::size_t>& capacities) {
  // The buffers return to the pool when `taken` is destroyed at the end, so each listed capacity
  // ends up idle.
  std::vector<BufferPool::Buffer> taken;
  for (std::size_t capacity : capacities) {
    taken.push_back(pool.take());
    taken.back()->reserve(capacity);
  }
}

TEST(BufferPoolTest, HandsOutTheSmallestKeptBufferThatFitsElseANewOne) {
  struct Case {
    std::vector<std::size_t> kept;
    std::size_t wanted;
    std::size_t handed_out;  // the kept capacity handed out; 0 for a new buffer
  };
  // From kept 1000, 50'000 and 300'000: 40'000 gets 50'000, 500 and 0 get 1000, 290'000 gets
  // 300'000, and 600'000 fits none and gets a new buffer.
  const std::vector<Case> cases = {
      {{1000, 300'000, 50'000}, 40'000, 50'000}, {{1000, 300'000, 50'000}, 500, 1000},
      {{1000, 300'000, 50'000}, 0, 1000},        {{1000, 300'000, 50'000}, 290'000, 300'000},
      {{1000, 300'000, 50'000}, 600'000, 0},     {{}, 10, 0},
  };
  for (const Case& c : cases) {
    BufferPool pool(8, 1 << 20);
    keep(pool, c.kept);
    ASSERT_EQ(pool.idle(), c.kept.size());
    const BufferPool::Buffer buffer = pool.take(c.wanted);
    EXPECT_TRUE(buffer->empty());
    if (c.handed_out == 0) {
      // A new buffer has less capacity than any kept one, and taking it leaves the idle list
      // untouched.
      EXPECT_LT(buffer->capacity(), 1000u) << "wanted " << c.wanted;
      EXPECT_EQ(pool.idle(), c.kept.size()) << "wanted " << c.wanted;
      continue;
    }
    // `next` is the smallest kept capacity above the one expected; reserve may give more than
    // asked, so the handed-out capacity is checked to lie between the two rather than for
    // equality.
    std::size_t next = SIZE_MAX;
    for (std::size_t kept : c.kept) {
      if (kept > c.handed_out) next = std::min(next, kept);
    }
    EXPECT_GE(buffer->capacity(), c.handed_out) << "wanted " << c.wanted;
    EXPECT_LT(buffer->capacity(), next) << "wanted " << c.wanted;
    EXPECT_EQ(pool.idle(), c.kept.size() - 1);
  }
}

TEST(BufferPoolTest, AFullPoolKeepsTheLargerOfTwoBuffers) {
  BufferPool pool(2, 1 << 20);
  keep(pool, {1000, 50'000});
  // With two places full, the 200'000 buffer pushes out the smallest kept one, 1000.
  keep(pool, {200'000});  // takes the place of the 1000
  keep(pool, {500});      // smaller than all kept: dropped
  ASSERT_EQ(pool.idle(), 2u);
  EXPECT_GE(pool.take(100'000)->capacity(), 200'000u);
  EXPECT_GE(pool.take(40'000)->capacity(), 50'000u);
}

TEST(BufferPoolTest, HandsBackAReturnedBufferEmptyWithItsCapacity) {
  BufferPool pool(2, 1 << 20);
  const std::string* first = nullptr;
  {
    // Copies of a Buffer share one string; it goes back to the pool only when the last copy is
    // gone, which is why the count is still 0 after reset.
    auto buffer = pool.take();
    buffer->assign(100'000, 'x');
    first = buffer.get();
    auto held = buffer;  // a response still sending it
    buffer.reset();
    EXPECT_EQ(pool.idle(), 0u);
  }
  EXPECT_EQ(pool.idle(), 1u);
  const auto again = pool.take();
  // The same string comes back, emptied but with its capacity kept.
  EXPECT_EQ(again.get(), first);
  EXPECT_TRUE(again->empty());
  EXPECT_GE(again->capacity(), 100'000u);
}

TEST(BufferPoolTest, KeepsNeitherOversizedBuffersNorMoreThanItsLimit) {
  // At most two idle buffers, each capped at 64 KiB of capacity.
  BufferPool pool(2, 1 << 16);
  {
    auto huge = pool.take();
    // 1 MiB exceeds the cap, so this buffer is dropped when returned.
    huge->assign(1 << 20, 'x');
  }
  EXPECT_EQ(pool.idle(), 0u);
  {
    auto a = pool.take();
    auto b = pool.take();
    // Three buffers returned at once; only two of them fit in the pool.
    auto c = pool.take();
  }
  EXPECT_EQ(pool.idle(), 2u);
}

}  // namespace
}  // namespace velmora::server
