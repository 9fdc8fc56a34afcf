/*
 * Tests the two mail senders. The development mailbox writes each login code as one JSON line to a
 * file and also to a console stream. The SMTP mailer is run against FakeSmtp, a loopback server on
 * its own thread that answers each command line and records every line it receives. The transcript
 * is copied out before the relay is destroyed and then searched. A relay on a port with no
 * listener shows that a failed connection surfaces as an exception.
 */
#include "mailer.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "secrets.hpp"
#include "server_fixture.hpp"

namespace velmora::server {
namespace {

TEST(DevMailbox, AppendsOneJsonLinePerMail) {
  testing::TempDir dir;
  testing::FakeClock clock;
  std::ostringstream console;
  // The mailbox path points into a folder that does not yet exist inside a fresh temp folder, so
  // the mailbox must create "box" before it can write.
  DevMailbox mailbox(dir.file("box/mail.jsonl"), clock.clock(), &console);
  mailbox.send_login_code("a@example.com", "012345");
  mailbox.send_login_code("b@example.com", "999999");
  std::ifstream in(dir.file("box/mail.jsonl"));
  std::string first;
  std::getline(in, first);
  // This is an exact string match, so key order and spacing matter: the keys come out sorted and
  // the time is the fake clock's fixed start in milliseconds.
  EXPECT_EQ(first, R"({"code":"012345","email":"a@example.com","time":1750000000000})");
  EXPECT_EQ(testing::mailbox_codes(dir.file("box/mail.jsonl"), "b@example.com"),
            std::vector<std::string>{"999999"});
  // The code must also reach the console stream, where a developer running locally can read it.
  EXPECT_NE(console.str().find("012345"), std::string::npos);
}

// A minimal SMTP server on loopback that records one conversation.
class FakeSmtp {
 public:
  FakeSmtp() {
    // The address stays zero-initialized apart from family and host, so its port is 0 and the
    // kernel picks a free one; getsockname then reads back which port was chosen.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // The thread starts last, so the socket is already listening and port_ is set before serve can
    // run.
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting down and closing the listener wakes an accept that never got a client, so serve
  // returns and join can finish.
  ~FakeSmtp() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  int port() const { return port_; }
  const std::string& transcript() const { return transcript_; }

 private:
  // Serves exactly one connection. Received bytes are split at CRLF and every complete line is
  // appended to the transcript. Between DATA and a lone "." lines are only recorded; outside it
  // EHLO, DATA and QUIT get their own replies and any other command gets "250 ok".
  void serve() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    auto say = [&](const std::string& line) { ::send(client, line.data(), line.size(), 0); };
    say("220 fake ESMTP\r\n");
    std::string buffer;
    bool in_data = false;
    char chunk[4096];
    // A line split across two recv calls stays in buffer until its CRLF arrives.
    for (ssize_t n; (n = ::recv(client, chunk, sizeof chunk, 0)) > 0;) {
      buffer.append(chunk, n);
      for (std::size_t end; (end = buffer.find("\r\n")) != std::string::npos;) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        transcript_ += line + "\n";
        if (in_data) {
          if (line == ".") {
            in_data = false;
            say("250 queued\r\n");
          }
        } else if (line.rfind("EHLO", 0) == 0) {
          say("250 fake\r\n");
        } else if (line == "DATA") {
          in_data = true;
          say("354 go ahead\r\n");
        } else if (line == "QUIT") {
          say("221 bye\r\n");
          ::close(client);
          return;
        } else {
          say("250 ok\r\n");
        }
      }
    }
    ::close(client);
  }

  int listener_ = -1;
  int port_ = 0;
  std::string transcript_;
  std::thread thread_;
};

TEST(SmtpMailer, SendsTheCodeToTheAddressThroughTheRelay) {
  testing::FakeClock clock;
  std::string transcript;
  {
    FakeSmtp relay;
    SmtpMailer mailer(
        {"smtp://127.0.0.1:" + std::to_string(relay.port()), "", "", "noreply@velmora.test"},
        clock.clock());
    mailer.send_login_code("li@example.com", "246810");
    // Gives the relay thread time to record the mailer's final lines before the transcript is
    // copied.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    transcript = relay.transcript();
  }
  // Streaming the transcript prints the whole conversation when the check fails.
  EXPECT_NE(transcript.find("MAIL FROM:<noreply@velmora.test>"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("RCPT TO:<li@example.com>"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("To: <li@example.com>"), std::string::npos);
  // The non-ASCII subject must be sent as a base64 UTF-8 encoded-word, so the expected header is
  // built with the same base64 helper; the body line below is matched as raw UTF-8.
  EXPECT_NE(transcript.find("Subject: =?UTF-8?B?" + base64("澜刻登录验证码") + "?="),
            std::string::npos);
  EXPECT_NE(transcript.find("您的澜刻登录验证码是 246810"), std::string::npos);
  // The Date header is formatted in UTC from the fake clock's fixed start.
  EXPECT_NE(transcript.find("Date: Sun, 15 Jun 2025 15:06:40 +0000"), std::string::npos);
}

TEST(SmtpMailer, AnUnreachableRelayIsAnError) {
  testing::FakeClock clock;
  // Nothing is expected to listen on loopback port 1, so the connection fails and the send must
  // throw instead of silently dropping the mail.
  SmtpMailer mailer({"smtp://127.0.0.1:1", "", "", "noreply@velmora.test"}, clock.clock());
  EXPECT_THROW(mailer.send_login_code("li@example.com", "246810"), std::runtime_error);
}

}  // namespace
}  // namespace velmora::server
