#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mailer.hpp"

namespace velmora::server {

// Limits per client address, each over a one-minute window. They bound guessing and mail
// flooding; the per-address rule for codes (one per 60 s) is separate and always on.
struct RateLimits {
  std::int64_t window_ms = 60'000;
  int code_sends = 10;
  int code_logins = 30;
  int qr_creates = 30;
  int qr_polls = 240;  // a desktop polls every 2 s; several may share one address
  int qr_confirms = 30;
};

struct Settings {
  std::string listen_host = "127.0.0.1";
  int listen_port = 8787;  // 0: any free port
  std::string database_path;
  std::vector<std::string> cors_origins;  // "*" allows every origin
  std::string ui_dir;                     // built UI served at "/"; empty: none
  std::string releases_dir;               // empty: never an update
  std::string public_origin;              // empty: http://<listen address>
  std::string mailbox_path;               // development mailbox, used when no SMTP URL
  SmtpSettings smtp;
  std::size_t max_body_bytes = 32u << 20;
  int threads = 256;  // one per open connection; idle keep-alive connections hold one briefly
  bool trust_forwarded_for = false;  // behind a reverse proxy: client address from the header
  bool log_polls = false;            // log routine polls too (see HttpService)
  RateLimits limits;
  // How far download cursors trail the clock (see resume_cursor).
  std::int64_t sync_overlap_ms = 60'000;
};

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Invocation {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  Settings settings;
};

// Flags win over the environment, which wins over the defaults. `env` returns nullptr for an
// unset variable. Throws SettingsError with a message for the console.
Invocation parse_invocation(const std::vector<std::string>& args,
                            const std::function<const char*(const char*)>& env);

std::string usage_text();

}  // namespace velmora::server
