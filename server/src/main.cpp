// velmora-server: the reference service the desktop app signs in to and syncs with.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "http_service.hpp"
#include "mailer.hpp"
#include "settings.hpp"
#include "sqlite_store.hpp"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "0.0.0"
#endif

using namespace velmora::server;

int main(int argc, char** argv) {
  Invocation invocation;
  try {
    invocation = parse_invocation(std::vector<std::string>(argv + 1, argv + argc),
                                  [](const char* name) { return std::getenv(name); });
  } catch (const SettingsError& error) {
    std::cerr << "velmora-server: " << error.what() << std::endl;
    return 2;
  }
  if (invocation.action == Invocation::Action::kHelp) {
    std::cout << usage_text();
    return 0;
  }
  if (invocation.action == Invocation::Action::kVersion) {
    std::cout << "velmora-server " << VELMORA_VERSION << std::endl;
    return 0;
  }
  const Settings& settings = invocation.settings;

  // Stop on SIGINT/SIGTERM from one waiting thread rather than inside a signal handler.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    const Clock clock = system_clock();
    SqliteStore store(settings.database_path);
    std::unique_ptr<Mailer> mailer;
    if (!settings.smtp.url.empty()) {
      mailer = std::make_unique<SmtpMailer>(settings.smtp, clock);
    } else {
      mailer = std::make_unique<DevMailbox>(settings.mailbox_path, clock, &std::cout);
    }
    HttpService service(settings, store, *mailer, clock, &std::cout);
    const int port = service.bind();
    std::cout << "velmora-server " << VELMORA_VERSION << " listening on http://"
              << settings.listen_host << ":" << port << "\n"
              << "database: " << settings.database_path << "\n";
    if (settings.smtp.url.empty()) {
      std::cout << "sign-in codes go to the development mailbox: " << settings.mailbox_path << "\n";
    }
    if (!settings.ui_dir.empty()) std::cout << "serving the UI from " << settings.ui_dir << "\n";
    std::cout << std::flush;

    std::atomic<bool> finished{false};
    std::thread waiter([&] {
      int received = 0;
      sigwait(&stop_signals, &received);
      // A signal that came before the accept loop started would be missed by one stop().
      while (!finished) {
        service.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    const bool served = service.run();
    finished = true;
    // run() also returns when serving failed; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return served ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << "velmora-server: " << error.what() << std::endl;
    return 1;
  }
}
