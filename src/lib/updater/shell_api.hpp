#pragma once

#include <functional>

#include "command_registry.hpp"
#include "updater/updater.hpp"

// The updater as the page sees it. The GTK backend routes the shell's updater operations
// here (off the event loop: each call blocks) and hands the results or the CommandError
// text back to the page. All ids are handle ids ("rid") returned by the check.
//
//   check     args {headers?: {name: value}, timeout?: milliseconds}
//             → null (no update) or {rid, version, body, date (string or null), raw}
//             Without `headers` the build's three headers are sent; without a positive
//             `timeout` the limit is 30,000 ms.
//   download_and_install  args {rid}; on_event receives, in order,
//             {event: "Started", data: {contentLength?: number}},
//             {event: "Progress", data: {chunkLength: number}} (any number of times),
//             {event: "Finished", data: {}}; then the call returns null once the new
//             executable is in place. The backend then cleans up and calls
//             `restart_process` with the image captured at start-up.
//   close     args {rid} → null.
// `on_event` runs on the thread that called, like the operation itself; the backend posts
// each event to the page from there. On Linux the package is the new executable itself.
namespace velmora::updater {

Json updater_check(Updater& updater, const Json& args);
Json updater_download_and_install(Updater& updater, const Json& args,
                                  const std::function<void(const Json&)>& on_event);
Json updater_close(Updater& updater, const Json& args);

// The page's form of one download event.
Json download_event_json(const DownloadEvent& event);

}  // namespace velmora::updater
