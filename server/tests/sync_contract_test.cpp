// The sync contract built into the service: its invariants, the routes it names, and what a
// malformed contract file is refused for.

#include "sync_contract.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "server_fixture.hpp"

namespace velmora::server {
namespace {

using testing::Json;
using testing::RunningServer;

// Linear search that is true when `name` appears at least once in `names`. The contract's lists
// are short, so this search is enough.
bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Returns the first download domain whose name matches. It throws out_of_range when none does, so
// a missing domain fails the calling test instead of handing back a dangling reference.
const SyncDomain& download_of(const std::string& domain) {
  for (const SyncDomain& download : sync_contract().downloads) {
    if (download.name == domain) return download;
  }
  throw std::out_of_range("no download domain " + domain);
}

// Checks the whole contract: collection names are unique, and both call lists are non-empty. In
// each list, names and paths are unique, paths start with /api/, and every call carries a
// non-empty, duplicate-free set of known collections. Finally, each collection is taken by exactly
// one upload.
TEST(SyncContract, EveryCallCarriesKnownCollectionsAndEachCollectionGoesUpByExactlyOneCall) {
  const SyncContract& contract = sync_contract();
  const std::set<std::string> known(contract.collections.begin(), contract.collections.end());
  EXPECT_EQ(known.size(), contract.collections.size()) << "a collection is listed twice";
  ASSERT_FALSE(contract.downloads.empty());
  ASSERT_FALSE(contract.uploads.empty());

  // Both lists run through the same checks by pointer. The name and path sets restart for each
  // list, so a download and an upload may share a name or a path.
  for (const auto* calls : {&contract.downloads, &contract.uploads}) {
    std::set<std::string> names;
    std::set<std::string> paths;
    for (const SyncDomain& call : *calls) {
      EXPECT_TRUE(names.insert(call.name).second) << "domain " << call.name << " twice";
      EXPECT_TRUE(paths.insert(call.path).second) << "path " << call.path << " twice";
      // rfind from position 0 only matches a prefix. "/api/goal/sync-upload" yields 0, while
      // "/v2/api/x" yields npos and fails.
      EXPECT_EQ(call.path.rfind("/api/", 0), 0u) << call.path;
      EXPECT_FALSE(call.collections.empty()) << call.name;
      // Building a set from the collections and comparing its size to the list's size detects
      // duplicates. For example, ["goals", "goals"] gives a set of one and a list of two, so the
      // check fails.
      const std::set<std::string> own(call.collections.begin(), call.collections.end());
      EXPECT_EQ(own.size(), call.collections.size()) << call.name << " lists one twice";
      for (const std::string& collection : call.collections) {
        EXPECT_TRUE(known.count(collection)) << call.name << ": unknown " << collection;
      }
    }
  }

  for (const std::string& collection : contract.collections) {
    const auto uploads = std::count_if(
        contract.uploads.begin(), contract.uploads.end(),
        [&](const SyncDomain& upload) { return contains(upload.collections, collection); });
    // A count of 0 means no upload accepts the collection. A count of 2 means two uploads would
    // both write it.
    EXPECT_EQ(uploads, 1) << collection;
  }
}

TEST(SyncContract, TheSyncDownloadAlsoCarriesTheTaskAndTodoCollections) {
  const SyncDomain& sync = download_of("sync");
  for (const char* fallen_back : {"task", "todo"}) {
    for (const std::string& collection : download_of(fallen_back).collections) {
      EXPECT_TRUE(contains(sync.collections, collection)) << fallen_back << ": " << collection;
    }
  }
}

// Every upload path takes every collection, and every download path answers its collections in
// the contract's order.
TEST(SyncContract, TheServiceAnswersOnTheContractsPaths) {
  const SyncContract& contract = sync_contract();
  // One running server and one signed-in account serve every request below, so records from all
  // uploads accumulate in the same account.
  RunningServer server;
  const std::string token = server.sign_in("a@example.com");
  for (const SyncDomain& upload : contract.uploads) {
    Json body = Json::object();
    // Each upload posts one record for every collection, not only its own, with an id made of
    // upload name and collection so no two records collide. With 2 uploads and 3 collections, 6
    // records are stored and each collection holds 2.
    for (const std::string& collection : contract.collections) {
      body[collection] = {
          {{"id", upload.name + "-" + collection}, {"updated_at", testing::kStart}}};
    }
    const testing::Reply reply = server.post(upload.path, body, token);
    ASSERT_EQ(reply.status, 200) << upload.path << ": " << reply.body;
    EXPECT_EQ(reply.json.at("data").at("stored"), contract.collections.size()) << upload.path;
  }

  for (const SyncDomain& download : contract.downloads) {
    const testing::Reply reply = server.get(download.path, token);
    ASSERT_EQ(reply.status, 200) << download.path << ": " << reply.body;
    // Parsed as ordered_json because plain nlohmann::json keeps object keys sorted, which would
    // hide the order the service answered in.
    const auto data = nlohmann::ordered_json::parse(reply.body).at("data");
    std::vector<std::string> answered;
    for (const auto& [key, records] : data.items()) {
      if (!records.is_array()) continue;  // the cursor and the other figures
      answered.push_back(key);
      // Every upload stored one record in this collection, so each array holds exactly as many
      // records as there are uploads.
      EXPECT_EQ(records.size(), contract.uploads.size()) << download.path << " " << key;
    }
    // Comparing vectors checks order as well as membership, so a reordered or extra collection
    // fails.
    EXPECT_EQ(answered, download.collections) << download.path;
  }
}

// One malformed contract: `name` labels the case in output and in the test name, `text` is parsed,
// and `message` must appear within the error.
struct BadContract {
  const char* name;
  const char* text;
  const char* message;  // part of the refusal
  friend void PrintTo(const BadContract& c, std::ostream* out) { *out << c.name; }
};

class BadContractTest : public ::testing::TestWithParam<BadContract> {};

// Parsing must throw runtime_error. Reaching FAIL means the text was accepted, and any other
// exception type escapes and is reported by gtest as a failure.
TEST_P(BadContractTest, IsRefusedSayingWhatIsWrong) {
  try {
    parse_sync_contract(GetParam().text);
    FAIL() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
        << error.what();
  }
}

// Parameter names come from each case's `name`, so they must stay unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadContractTest,
    ::testing::Values(
        BadContract{"not_json", "{collections", "not a JSON object"},
        BadContract{"no_uploads", R"({"collections": ["goals"], "downloads": []})",
                    "has no \"uploads\""},
        BadContract{"collections_not_array",
                    R"({"collections": "goals", "downloads": [], "uploads": []})",
                    "collections must be an array"},
        BadContract{"name_needs_escaping",
                    R"({"collections": ["go\"als"], "downloads": [], "uploads": []})",
                    "is not a plain name"},
        BadContract{"call_without_path",
                    R"({"collections": [], "downloads": [{"domain": "goal", "collections": []}],
                        "uploads": []})",
                    "downloads of goal has no \"path\""},
        BadContract{"call_collection_not_text",
                    R"({"collections": [], "downloads": [], "uploads": [)"
                    R"({"domain": "goal", "path": "/api/goal/sync-upload", "collections": [1]}]})",
                    "uploads of goal collections item must be a non-empty string"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::server
