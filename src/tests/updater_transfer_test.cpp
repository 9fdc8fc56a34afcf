/*
 * Exercises the updater's HTTP download and feed calls against a local test server. Each test
 * registers handlers on the fixture's LocalServer. Download tests write into a freshly truncated
 * file through download_to_fd, recording every event and any error text. Feed tests call
 * fetch_feed directly and check header passing, refusal of malformed headers before any request
 * reaches the server, time limits and an unreachable host.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "updater/http.hpp"
#include "updater_test_support.hpp"

namespace velmora::updater {
namespace {

using namespace velmora::updater::testing;
using ::testing::HasSubstr;

// Holds the event sequence of one download plus the captured error text, which the tests expect to
// be empty on success.
struct Recorded {
  std::vector<DownloadEvent> events;
  std::string error;

  // Sums only Progress chunk lengths, so a complete transfer of the 300'000-byte package totals
  // exactly 300'000 however the bytes were split.
  std::uint64_t progress_total() const {
    std::uint64_t total = 0;
    for (const auto& event : events) {
      if (event.kind == DownloadEvent::Kind::Progress) total += event.chunk_length;
    }
    return total;
  }
  bool finished() const {
    // An empty list counts as not finished, which is how the 404 case looks.
    return !events.empty() && events.back().kind == DownloadEvent::Kind::Finished;
  }
};

class Transfer : public ::testing::Test {
 protected:
  Recorded download(const std::string& path, const fs::path& target) {
    Recorded recorded;
    // O_TRUNC makes each download start from an empty file, so read_file afterwards shows only
    // what this transfer wrote; mode 0600 limits the file to its owner.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + target.string());
    // Exceptions from download_to_fd become text instead of propagating, so the descriptor is
    // still closed and tests can inspect both the events and the message.
    recorded.error = error_text([&] {
      download_to_fd(server_.url(path), fd,
                     [&](const DownloadEvent& event) { recorded.events.push_back(event); });
    });
    ::close(fd);
    return recorded;
  }

  // Started first, then only Progress, with Finished last when the transfer succeeded.
  static void expect_event_order(const Recorded& recorded) {
    ASSERT_FALSE(recorded.events.empty());
    EXPECT_EQ(recorded.events.front().kind, DownloadEvent::Kind::Started);
    // Starts at 1 because index 0 was already checked as Started.
    for (size_t i = 1; i < recorded.events.size(); ++i) {
      const bool last = i + 1 == recorded.events.size();
      // Only the final event may be Finished; an earlier non-Progress event or a zero-length chunk
      // fails with its index.
      if (last && recorded.finished()) continue;
      EXPECT_EQ(recorded.events[i].kind, DownloadEvent::Kind::Progress) << "event " << i;
      EXPECT_GT(recorded.events[i].chunk_length, 0u) << "event " << i;
    }
  }

  TempDir folder_;
  LocalServer server_;
  // Every test serves and compares these same bytes.
  const std::string package_ = package_bytes(300'000);
};

TEST_F(Transfer, WithContentLengthReportsItAndEveryByte) {
  server_.routes().Get("/pkg", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(package_, "application/octet-stream");
  });
  Recorded recorded = download("/pkg", folder_ / "pkg");
  ASSERT_EQ(recorded.error, "");
  expect_event_order(recorded);
  EXPECT_TRUE(recorded.finished());
  EXPECT_EQ(recorded.events.front().content_length, package_.size());
  EXPECT_EQ(recorded.progress_total(), package_.size());
  // Started, at least one Progress and Finished give the minimum of three events.
  EXPECT_GE(recorded.events.size(), 3u);
  EXPECT_EQ(read_file(folder_ / "pkg"), package_);
}

TEST_F(Transfer, WithoutContentLengthStartsWithoutOne) {
  server_.routes().Get("/chunked", [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream", [&](size_t offset,
                                                                          httplib::DataSink& sink) {
      // The offset is the running total already sent, so 300'000 bytes go out as six 50'000-byte
      // writes, then done() is called at offset 300'000.
      if (offset >= package_.size()) {
        sink.done();
      } else {
        sink.write(package_.data() + offset, std::min<size_t>(50'000, package_.size() - offset));
      }
      return true;
    });
  });
  Recorded recorded = download("/chunked", folder_ / "chunked");
  ASSERT_EQ(recorded.error, "");
  expect_event_order(recorded);
  EXPECT_TRUE(recorded.finished());
  // A chunked reply carries no length header, so the Started event's content_length must be empty.
  EXPECT_FALSE(recorded.events.front().content_length);
  EXPECT_EQ(recorded.progress_total(), package_.size());
  EXPECT_EQ(read_file(folder_ / "chunked"), package_);
}

TEST_F(Transfer, FollowsRedirects) {
  server_.routes().Get("/latest", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/pkg");
  });
  server_.routes().Get("/pkg", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(package_, "application/octet-stream");
  });
  Recorded recorded = download("/latest", folder_ / "pkg");
  ASSERT_EQ(recorded.error, "");
  // The length reported is the one from the redirect target, not from the redirect reply.
  EXPECT_EQ(recorded.events.front().content_length, package_.size());
  EXPECT_EQ(read_file(folder_ / "pkg"), package_);
}

TEST_F(Transfer, ErrorStatusIsNeitherStartedNorStored) {
  server_.routes().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("no such release", "text/plain");
  });
  Recorded recorded = download("/missing", folder_ / "missing");
  // The message must carry the download-failure prefix and the status code.
  EXPECT_THAT(recorded.error, HasSubstr("下载更新包失败: "));
  EXPECT_THAT(recorded.error, HasSubstr("404"));
  // No Started event and an empty file show the error body was never treated as package data.
  EXPECT_TRUE(recorded.events.empty());
  EXPECT_EQ(read_file(folder_ / "missing"), "");
}

TEST_F(Transfer, CutOffTransferNeverFinishes) {
  server_.routes().Get("/cut", [&](const httplib::Request&, httplib::Response& response) {
    // Promises the whole package, then hangs up half-way.
    response.set_content_provider(package_.size(), "application/octet-stream",
                                  [&](size_t offset, size_t, httplib::DataSink& sink) {
                                    // The header promises 300'000 bytes, but writing stops at
                                    // 150'000 and returning false drops the connection, so the
                                    // client receives a short body.
                                    if (offset >= package_.size() / 2) return false;
                                    sink.write(package_.data() + offset,
                                               package_.size() / 2 - offset);
                                    return true;
                                  });
  });
  Recorded recorded = download("/cut", folder_ / "cut");
  EXPECT_THAT(recorded.error, HasSubstr("下载更新包失败: "));
  EXPECT_FALSE(recorded.finished());
}

TEST_F(Transfer, FeedRequestCarriesTheHeadersAndKeepsItsStatus) {
  httplib::Headers seen;
  server_.routes().Get("/feed", [&](const httplib::Request& request, httplib::Response& response) {
    // Headers are copied out so they can be checked after the handler returns.
    seen = request.headers;
    response.status = 204;
  });
  HttpAnswer answer = fetch_feed(server_.url("/feed"),
                                 {{"X-App-Channel", "official"},
                                  {"X-App-Platform", "linux"},
                                  {"X-App-Version-Name", "1.17.0"}},
                                 std::chrono::seconds(5));
  EXPECT_EQ(answer.status, 204);
  auto header = [&](const char* name) {
    auto found = seen.find(name);
    return found == seen.end() ? std::string("<absent>") : found->second;
  };
  EXPECT_EQ(header("X-App-Channel"), "official");
  EXPECT_EQ(header("X-App-Platform"), "linux");
  EXPECT_EQ(header("X-App-Version-Name"), "1.17.0");
}

TEST_F(Transfer, FeedRequestRefusesHeaderInjection) {
  std::atomic<int> requests = 0;
  server_.routes().Get("/feed", [&](const httplib::Request&, httplib::Response& response) {
    ++requests;
    response.status = 204;
  });
  // Three malformed cases: CR LF inside a value, a space in a name and an empty name; each must be
  // rejected with the invalid-header message.
  for (const HeaderList& headers : {HeaderList{{"X-App-Channel", "official\r\nX-Evil: 1"}},
                                    HeaderList{{"X-Bad Name", "1"}}, HeaderList{{"", "1"}}}) {
    EXPECT_THAT(
        error_text([&] { fetch_feed(server_.url("/feed"), headers, std::chrono::seconds(5)); }),
        HasSubstr("更新请求头无效"));
  }
  // A count of zero shows the headers are checked before any connection is made.
  EXPECT_EQ(requests, 0);
}

TEST_F(Transfer, FeedTimeLimitSaysTimedOut) {
  server_.routes().Get("/slow", [](const httplib::Request&, httplib::Response& response) {
    // Sleeping 800 ms against a 150 ms limit makes the client give up first.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    response.status = 204;
  });
  std::string error =
      error_text([&] { fetch_feed(server_.url("/slow"), {}, std::chrono::milliseconds(150)); });
  EXPECT_THAT(error, HasSubstr("检查更新失败: request failed: "));
  EXPECT_THAT(error, HasSubstr("timed out"));
}

TEST_F(Transfer, FeedUnreachableMentionsTheRequest) {
  // A port that was just free: nobody listens there.
  std::string url;
  {
    // The server is destroyed at the end of this block, leaving its port with no listener.
    LocalServer gone;
    url = gone.url("/feed");
  }
  EXPECT_THAT(error_text([&] { fetch_feed(url, {}, std::chrono::seconds(5)); }),
              HasSubstr("request failed: "));
}

}  // namespace
}  // namespace velmora::updater
