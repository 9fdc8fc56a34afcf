/*
 * Delivers sign-in codes either to a development file and console or over SMTP through libcurl.
 * DevMailbox appends one JSON line per code under a mutex. SmtpMailer builds the full message text
 * with login_code_message and streams it to curl through read_message. It decides once, at
 * construction, whether TLS is mandatory, from whether the URL's host is loopback. Both throw
 * std::runtime_error when delivery fails.
 */
#include "mailer.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "secrets.hpp"

namespace velmora::server {
namespace {

std::string rfc5322_date(std::int64_t now_ms) {
  const std::time_t seconds = static_cast<std::time_t>(now_ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  // Example: now_ms 0 gives "Thu, 01 Jan 1970 00:00:00 +0000"; the time is always rendered in UTC.
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
                utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

// Wraps UTF-8 text as a base64 encoded word, so the Chinese display name and subject can stand in
// ASCII-only headers.
std::string encoded_word(const std::string& text) { return "=?UTF-8?B?" + base64(text) + "?="; }

bool is_loopback_host(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  char* host = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  const std::string name = host;
  curl_free(host);
  // Only the host part is compared: "localhost", the bracketed IPv6 form, or any 127.x address. A
  // URL curl cannot parse counts as not loopback, so TLS stays required.
  return name == "localhost" || name == "[::1]" || name.rfind("127.", 0) == 0;
}

struct Upload {
  const std::string& text;
  std::size_t offset = 0;
};

// curl calls this repeatedly until it returns 0. Example: a 100-byte message with 64 bytes of room
// yields 64, then 36, then 0, which ends the upload.
std::size_t read_message(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t room = size * count;
  const std::size_t left = upload->text.size() - upload->offset;
  const std::size_t n = std::min(room, left);
  std::memcpy(buffer, upload->text.data() + upload->offset, n);
  upload->offset += n;
  return n;
}

}  // namespace

DevMailbox::DevMailbox(std::string path, Clock clock, std::ostream* console)
    : path_(std::move(path)), clock_(std::move(clock)), console_(console) {
  const std::filesystem::path file(path_);
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
}

void DevMailbox::send_login_code(const std::string& email, const std::string& code) {
  const nlohmann::json line = {{"time", clock_()}, {"email", email}, {"code", code}};
  const std::string text = line.dump() + "\n";
  std::lock_guard lock(mutex_);
  // One write of a whole line, appended: readers never see half a mail.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("mailbox " + path_ + ": " + std::strerror(errno));
  const ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
  // A partial write is thrown as a failure, so the caller never takes the code as handed over.
  if (written != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("mailbox " + path_ + ": short write");
  }
  // One piece, so request log lines written meanwhile cannot split it.
  if (console_)
    *console_ << ("mailbox: sign-in code " + code + " for " + email + "\n") << std::flush;
}

std::string login_code_message(const std::string& from, const std::string& to,
                               const std::string& code, std::int64_t now_ms) {
  std::string message;
  message += "Date: " + rfc5322_date(now_ms) + "\r\n";
  message += "From: " + encoded_word("澜刻") + " <" + from + ">\r\n";
  message += "To: <" + to + ">\r\n";
  message += "Subject: " + encoded_word("澜刻登录验证码") + "\r\n";
  message += "MIME-Version: 1.0\r\n";
  message += "Content-Type: text/plain; charset=UTF-8\r\n";
  message += "Content-Transfer-Encoding: 8bit\r\n";
  // The blank line ends the headers; the body follows in raw UTF-8, as the 8bit transfer encoding
  // declares.
  message += "\r\n";
  message += "您的澜刻登录验证码是 " + code + "，10 分钟内有效。\r\n";
  message += "如果这不是您本人的操作，请忽略这封邮件。\r\n";
  return message;
}

SmtpMailer::SmtpMailer(SmtpSettings settings, Clock clock)
    : settings_(std::move(settings)),
      clock_(std::move(clock)),
      require_tls_(!is_loopback_host(settings_.url)) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

void SmtpMailer::send_login_code(const std::string& email, const std::string& code) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw std::runtime_error("smtp: cannot start a transfer");
  const std::string message = login_code_message(settings_.from, email, code, clock_());
  // Holds a reference to message, which lives until curl_easy_perform returns.
  Upload upload{message};
  const std::string from = "<" + settings_.from + ">";
  const std::string to = "<" + email + ">";
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
      curl_slist_append(nullptr, to.c_str()), curl_slist_free_all);

  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, settings_.url.c_str());
  if (!settings_.user.empty()) {
    curl_easy_setopt(handle, CURLOPT_USERNAME, settings_.user.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, settings_.password.c_str());
  }
  // Credentials and codes never cross the network in clear; a relay on this machine may
  // speak plain SMTP.
  curl_easy_setopt(handle, CURLOPT_USE_SSL,
                   static_cast<long>(require_tls_ ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, read_message);
  curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  // Keeps curl from using signals for its timeouts, which would not be safe across the server's
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // At most 10 seconds to connect and 30 for the whole send; exceeding either surfaces as the
  // runtime_error below.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
  const CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) {
    throw std::runtime_error(std::string("smtp: ") + curl_easy_strerror(result));
  }
}

}  // namespace velmora::server
