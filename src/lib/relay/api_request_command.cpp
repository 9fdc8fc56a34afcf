/*
 * Connects the api_request command to a worker pool: the handler passes the arguments to the
 * runner, which decodes them at once and queues the send.
 */
#include "relay/api_request_command.hpp"

#include <exception>

namespace velmora {

ApiRequestRunner::ApiRequestRunner(const std::string& service_base, RelayOptions options,
                                   std::size_t threads)
    : relay_(service_base, std::move(options)), pool_(threads) {}

void ApiRequestRunner::submit(const Json& args, ReplyFn reply) {
  // Decoding happens in the capture, so malformed arguments throw to the caller and nothing is
  // queued.
  pool_.submit([this, request = api_request_from_args(args),
                reply = std::move(reply)](std::stop_token stop) {
    CommandReply answer;
    try {
      answer = CommandReply::success(relay_.send(request, stop));
    } catch (const CommandError& error) {
      answer = CommandReply::failure(error.what());
    } catch (const std::exception& error) {
      // Other exceptions get a network-failure prefix, while CommandError text passes through
      // unchanged.
      answer = CommandReply::failure(std::string("网络请求失败: ") + error.what());
    }
    reply(std::move(answer));
  });
}

void register_api_request_command(CommandRegistry& registry, ApiRequestRunner& runner) {
  registry.add_async("api_request", [&runner](const Json& args, ReplyFn reply) {
    runner.submit(args, std::move(reply));
  });
}

}  // namespace velmora
