#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

#include "command_registry.hpp"
#include "relay/api_request.hpp"
#include "relay/client_headers.hpp"
#include "relay/http_url.hpp"

namespace velmora {

struct RelayOptions {
  // For the whole exchange: connecting, sending and receiving the body.
  std::chrono::milliseconds time_limit{20000};
  ClientIdentity identity;
};

// Sends the page's requests to the one service this host is configured for. Each request gets
// its own HTTP client, so nothing (cookies, connections) carries over from one to the next, and
// concurrent calls share no state.
class ApiRelay {
 public:
  // service_base: the configured service base URL. Requests whose URL has another origin are
  // refused, as are redirects leaving that origin, so the user's token never goes elsewhere.
  explicit ApiRelay(const std::string& service_base, RelayOptions options = {});

  // Performs one request on the calling thread and returns the parsed response body.
  // Throws CommandError with the text the page shows. A stop request ends the exchange early.
  Json send(const ApiRequest& request, std::stop_token stop = {}) const;

 private:
  std::optional<HttpUrl> service_;
  std::string service_problem_;  // why the configured base is unusable, when it is
  RelayOptions options_;
};

}  // namespace velmora
