/*
 * Holds the relay runner and the updater, and wires them into the page commands and the shell's
 * operations. Updater operations are wrapped so each one runs on the single updater worker thread.
 * Their result or thrown error goes back from that thread as one CommandReply. Download progress
 * is posted to the shell's loop before it is emitted to the pages.
 */
#include "app/host_services.hpp"

#include "updater/shell_api.hpp"

namespace velmora {

// updater_ and relay_ read image_ and api_base_ after those members have been moved in. This works
// because those two fields are declared before them.
HostServices::HostServices(std::string api_base, updater::ProcessImage image)
    : api_base_(std::move(api_base)),
      image_(std::move(image)),
      updater_(updater::build_updater_config(image_.executable)),
      relay_(api_base_) {}

void HostServices::register_commands(CommandRegistry& commands) { register_api_request_command(commands, relay_); }

void HostServices::register_shell_operations(ShellHost& shell) {
  CommandRegistry& operations = shell.shell_operations();
  operations.add("app_config", [this](const Json&) {
    Json config = Json::object();
    config["apiBase"] = api_base_;
    return config;
  });

  // Each updater call blocks; it runs on the updater's own thread and answers from there.
  auto off_loop = [this](auto operation) {
    // args and reply are copied into the queued task, so they outlive the dispatch call that
    // started it. A CommandError's text reaches the page unchanged; any other exception gets a
    // prefix.
    return [this, operation](const Json& args, ReplyFn reply) {
      updater_worker_.submit([this, operation, args, reply](std::stop_token) {
        try {
          reply(CommandReply::success(operation(args)));
        } catch (const CommandError& error) {
          reply(CommandReply::failure(error.what()));
        } catch (const std::exception& error) {
          reply(CommandReply::failure(std::string("更新失败: ") + error.what()));
        }
      });
    };
  };
  operations.add_async("updater_check", off_loop([this](const Json& args) {
                         return updater::updater_check(updater_, args);
                       }));
  operations.add_async("updater_close", off_loop([this](const Json& args) {
                         return updater::updater_close(updater_, args);
                       }));
  // Progress goes out as an event named by the page, so each download has its own listener.
  operations.add_async("updater_download_and_install", off_loop([this, &shell](const Json& args) {
                         // A page that names no channel gets "updater-download", so concurrent
                         // downloads only stay apart when each page passes its own name.
                         std::string channel = args.value("channel", std::string("updater-download"));
                         return updater::updater_download_and_install(updater_, args, [&shell, channel](const Json& event) {
                           // The progress callback runs on the worker thread, so emit is posted to
                           // the shell's loop. channel and event are copied because the posted
                           // task runs later.
                           shell.post([&shell, channel, event] { (void)shell.emit(channel, event); });
                         });
                       }));
  operations.add("process_relaunch", [this](const Json&) -> Json { updater::restart_process(image_); });
}

}  // namespace velmora
