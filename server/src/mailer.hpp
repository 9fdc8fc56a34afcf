#pragma once

#include <mutex>
#include <ostream>
#include <string>

#include "clock.hpp"

namespace velmora::server {

// Delivers sign-in codes. The delivery channel is the only place a code ever appears.
class Mailer {
 public:
  virtual ~Mailer() = default;
  // Throws std::runtime_error when the code could not be handed over.
  virtual void send_login_code(const std::string& email, const std::string& code) = 0;
};

// For development and tests: appends one JSON object per line to a file,
//   {"time":<epoch ms>,"email":"<address>","code":"<six digits>"}
// and prints the same code on the console.
class DevMailbox final : public Mailer {
 public:
  DevMailbox(std::string path, Clock clock, std::ostream* console);
  void send_login_code(const std::string& email, const std::string& code) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  Clock clock_;
  std::ostream* console_;
  std::mutex mutex_;
};

struct SmtpSettings {
  std::string url;   // smtps://host:465 or smtp://host:587 (STARTTLS required off loopback)
  std::string user;  // empty: no login
  std::string password;
  std::string from;  // bare address, e.g. noreply@example.com
};

class SmtpMailer final : public Mailer {
 public:
  SmtpMailer(SmtpSettings settings, Clock clock);
  void send_login_code(const std::string& email, const std::string& code) override;

 private:
  SmtpSettings settings_;
  Clock clock_;
  bool require_tls_;
};

// The mail as sent over SMTP (headers and body, CRLF line ends); exposed for tests.
std::string login_code_message(const std::string& from, const std::string& to,
                               const std::string& code, std::int64_t now_ms);

}  // namespace velmora::server
