// Times reading an upload whose one record has many members, at doubling member counts, beside
// reading the same bytes as a plain nlohmann::json (members sorted in a tree, n log n) and, for
// the smaller bodies, the library's own order-keeping reader the service used before. Linear
// reading shows as a time that doubles with the members and a steady ratio to the plain reader.
//
//   build/server/velmora_upload_parse_timing [--keys 20000] [--steps 4] [--old-up-to 40000]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "json_body.hpp"
#include "sync_domains.hpp"

namespace {

using velmora::server::Json;
using velmora::server::OrderedJson;

std::string upload_with_members(int members) {
  std::string text = R"({"todos":[{"id":"wide","updated_at":1750000000000)";
  for (int i = 0; i < members; ++i) text += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}]}";
}

// The best of a few runs, in milliseconds: the machine is shared, and the best run is the one
// least disturbed by others.
double best_ms(const std::function<void()>& work, int runs) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count());
  }
  return best;
}

int flag(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int first = flag(argc, argv, "--keys", 20000);
  const int steps = flag(argc, argv, "--steps", 4);
  const int old_up_to = flag(argc, argv, "--old-up-to", 40000);
  std::printf("%9s %10s %12s %12s %10s %12s %14s\n", "members", "bytes", "service ms", "plain ms",
              "ratio", "x previous", "library ms");
  double previous = 0;
  for (int step = 0, members = first; step < steps; ++step, members *= 2) {
    const std::string body = upload_with_members(members);
    std::size_t stored_bytes = 0;
    const double service = best_ms(
        [&] {
          const auto upload =
              velmora::server::parse_upload(velmora::server::parse_ordered_json_object(body));
          stored_bytes = upload.records.at(0).body.size();
        },
        3);
    const double plain = best_ms([&] { (void)Json::parse(body).size(); }, 3);
    std::string library = "-";
    if (members <= old_up_to) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f",
                    best_ms([&] { (void)OrderedJson::parse(body).size(); }, 1));
      library = text;
    }
    std::printf("%9d %10zu %12.1f %12.1f %10.2f %12s %14s\n", members, body.size(), service, plain,
                service / plain,
                previous > 0 ? std::to_string(service / previous).substr(0, 4).c_str() : "-",
                library.c_str());
    // The record must come out whole: the body less `{"todos":[` and `]}`.
    if (stored_bytes != body.size() - 12) return 1;
    previous = service;
  }
  return 0;
}
