/*
 * Turns the page's JSON arguments into updater calls, and turns the results and download events
 * back into JSON. Arguments are validated before the updater is called, and each bad shape throws
 * CommandError prefixed with kBadArguments.
 */
#include "updater/shell_api.hpp"

#include <limits>

namespace velmora::updater {
namespace {

constexpr const char* kBadArguments = "更新参数无效: ";

const Json& object_args(const Json& args) {
  // A null argument is read as an empty object, so every key counts as absent; the static object
  // is shared by all calls.
  static const Json empty = Json::object();
  if (args.is_null()) return empty;
  if (!args.is_object()) throw CommandError(kBadArguments + std::string("需要一个对象"));
  return args;
}

std::uint32_t handle_id(const Json& args) {
  const Json& object = object_args(args);
  auto rid = object.find("rid");
  // Negative, fractional and string ids fail is_number_unsigned, and values above the uint32
  // maximum are refused rather than truncated by the later get.
  if (rid == object.end() || !rid->is_number_unsigned() ||
      rid->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    throw CommandError(kBadArguments + std::string("缺少 rid"));
  }
  return rid->get<std::uint32_t>();
}

}  // namespace

Json updater_check(Updater& updater, const Json& args) {
  const Json& object = object_args(args);
  CheckOptions options = default_check_options(updater.config());
  if (auto headers = object.find("headers"); headers != object.end() && !headers->is_null()) {
    if (!headers->is_object()) throw CommandError(kBadArguments + std::string("headers"));
    // Given headers replace the defaults entirely, so {} sends no headers at all.
    options.headers.clear();
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string()) throw CommandError(kBadArguments + std::string("headers"));
      options.headers.emplace_back(name, value.get<std::string>());
    }
  }
  if (auto timeout = object.find("timeout"); timeout != object.end() && timeout->is_number()) {
    const double milliseconds = timeout->get<double>();
    // A value outside 1 ms to 24 h is ignored and the default stays. A value inside that range
    // loses its fraction, so 1500.9 becomes 1500 ms.
    if (milliseconds >= 1 && milliseconds <= 24.0 * 3600 * 1000) {
      options.timeout = std::chrono::milliseconds(static_cast<long long>(milliseconds));
    }
  }

  auto handle = updater.check(options);
  if (!handle) return nullptr;
  Json answer = Json::object();
  answer["rid"] = handle->id;
  answer["version"] = handle->version;
  answer["body"] = handle->body;
  answer["date"] = handle->date ? Json(*handle->date) : Json(nullptr);
  answer["raw"] = handle->raw;
  return answer;
}

Json updater_download_and_install(Updater& updater, const Json& args,
                                  const std::function<void(const Json&)>& on_event) {
  updater.download_and_install(
      handle_id(args), [&](const DownloadEvent& event) { on_event(download_event_json(event)); });
  return nullptr;
}

Json updater_close(Updater& updater, const Json& args) {
  updater.close(handle_id(args));
  return nullptr;
}

Json download_event_json(const DownloadEvent& event) {
  Json data = Json::object();
  switch (event.kind) {
    case DownloadEvent::Kind::Started:
      // contentLength is left out, not set to null, when the server gave no length.
      if (event.content_length) data["contentLength"] = *event.content_length;
      return {{"event", "Started"}, {"data", data}};
    case DownloadEvent::Kind::Progress:
      data["chunkLength"] = event.chunk_length;
      return {{"event", "Progress"}, {"data", data}};
    case DownloadEvent::Kind::Finished:
      break;
  }
  return {{"event", "Finished"}, {"data", data}};
}

}  // namespace velmora::updater
