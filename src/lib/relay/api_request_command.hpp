#pragma once

#include <cstddef>
#include <string>

#include "command_registry.hpp"
#include "relay/api_relay.hpp"
#include "relay/worker_pool.hpp"

namespace velmora {

// Enough workers for a full download (seven domains at once) plus an upload.
inline constexpr std::size_t kApiWorkerThreads = 8;

// Runs `api_request` calls on worker threads so the event loop never waits for the network.
class ApiRequestRunner {
 public:
  explicit ApiRequestRunner(const std::string& service_base, RelayOptions options = {},
                            std::size_t threads = kApiWorkerThreads);

  // Decodes the arguments at once (throws CommandError when they are malformed), then sends the
  // request on a worker. reply is called exactly once, on that worker thread; the caller
  // marshals it to wherever it must run. Destroying the runner cancels requests in flight,
  // and each of them still gets its reply.
  void submit(const Json& args, ReplyFn reply);

 private:
  ApiRelay relay_;
  WorkerPool pool_;  // last: its threads are joined before the relay goes away
};

// Adds the asynchronous command `api_request` (argument `input`). The runner must outlive the
// registry's use.
void register_api_request_command(CommandRegistry& registry, ApiRequestRunner& runner);

}  // namespace velmora
