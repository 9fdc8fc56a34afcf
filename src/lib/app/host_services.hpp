#pragma once

#include <memory>
#include <string>

#include "command_registry.hpp"
#include "relay/api_request_command.hpp"
#include "relay/worker_pool.hpp"
#include "shell/shell_platform.hpp"
#include "updater/install.hpp"
#include "updater/updater.hpp"

namespace velmora {

// The host's services that block on the network or the disk: the relay command and the
// updater's shell operations. They run on worker threads; results and events go back to
// the pages through the shell's event loop.
class HostServices {
 public:
  HostServices(std::string api_base, updater::ProcessImage image);
  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;

  // Before the shell exists: the commands the page may call.
  void register_commands(CommandRegistry& commands);
  // Once the windows exist: app_config, updater_* and process_relaunch.
  void register_shell_operations(ShellHost& shell);

 private:
  std::string api_base_;
  updater::ProcessImage image_;
  updater::Updater updater_;
  ApiRequestRunner relay_;
  WorkerPool updater_worker_{1};  // one update at a time, in order
};

}  // namespace velmora
