/*
 * Tests parse_invocation, which builds Settings from command-line arguments and an environment
 * lookup function. The local parse helper serves a std::map as the environment, so each test
 * controls exactly which variables exist. Absent names yield a null pointer, as getenv does. The
 * tests cover defaults derived from HOME or XDG_DATA_HOME, flags taking precedence over variables,
 * SMTP rules, boolean switches and refusal of malformed values with SettingsError.
 */
#include "settings.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velmora::server {
namespace {

// The default environment holds only HOME, so tests that pass no map get paths under that home.
Invocation parse(const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {{"HOME", "/home/li"}}) {
  // The returned pointer refers into env, which outlives the call.
  return parse_invocation(args, [&](const char* name) -> const char* {
    const auto found = env.find(name);
    return found == env.end() ? nullptr : found->second.c_str();
  });
}

TEST(Settings, DefaultsListenOnLoopbackAndKeepDataUnderTheUsersDataFolder) {
  const Settings s = parse({}).settings;
  EXPECT_EQ(s.listen_host, "127.0.0.1");
  EXPECT_EQ(s.listen_port, 8787);
  EXPECT_EQ(s.database_path, "/home/li/.local/share/velmora-server/velmora.db");
  EXPECT_EQ(s.mailbox_path, "/home/li/.local/share/velmora-server/mailbox.jsonl");
  EXPECT_TRUE(s.cors_origins.empty());
  // 32u << 20 is 33,554,432 bytes. The limit is kept in bytes while the variable takes megabytes,
  // so VELMORA_MAX_BODY_MB=8 below gives 8u << 20.
  EXPECT_EQ(s.max_body_bytes, 32u << 20);

  // With XDG_DATA_HOME set (and no HOME), the data folder is directly under it, with no
  // .local/share part.
  const Settings xdg = parse({}, {{"XDG_DATA_HOME", "/data"}}).settings;
  EXPECT_EQ(xdg.database_path, "/data/velmora-server/velmora.db");
}

TEST(Settings, FlagsWinOverTheEnvironment) {
  const std::map<std::string, std::string> env = {
      {"HOME", "/h"},
      {"VELMORA_LISTEN", "0.0.0.0:9000"},
      {"VELMORA_DB", "/env.db"},
      {"VELMORA_CORS_ORIGINS", "http://a.test, http://b.test/"},
      {"VELMORA_PUBLIC_ORIGIN", "https://sync.example.com/"},
      {"VELMORA_MAX_BODY_MB", "8"}};
  const Settings from_env = parse({}, env).settings;
  EXPECT_EQ(from_env.listen_host, "0.0.0.0");
  EXPECT_EQ(from_env.listen_port, 9000);
  EXPECT_EQ(from_env.database_path, "/env.db");
  EXPECT_EQ(from_env.cors_origins, (std::vector<std::string>{"http://a.test", "http://b.test"}));
  EXPECT_EQ(from_env.public_origin, "https://sync.example.com");
  EXPECT_EQ(from_env.max_body_bytes, 8u << 20);

  // Both "--flag value" and "--flag=value" forms are used. Repeated --cors-origin flags collect in
  // order and replace the environment's list rather than adding to it. A bracketed IPv6 host
  // carries its port after the bracket.
  const Settings flags = parse({"--listen", "[::1]:0", "--db=/flag.db", "--cors-origin",
                                "http://c.test", "--cors-origin", "*", "--mailbox", "/m.jsonl"},
                               env)
                             .settings;
  EXPECT_EQ(flags.listen_host, "::1");
  // Port 0 is accepted, letting the system choose a port.
  EXPECT_EQ(flags.listen_port, 0);
  EXPECT_EQ(flags.database_path, "/flag.db");
  EXPECT_EQ(flags.cors_origins, (std::vector<std::string>{"http://c.test", "*"}));
  EXPECT_EQ(flags.mailbox_path, "/m.jsonl");
}

TEST(Settings, SmtpNeedsASenderAndTakesItsPasswordOnlyFromTheEnvironment) {
  // An SMTP URL without a sender address is refused.
  EXPECT_THROW(parse({"--smtp-url", "smtps://mail.example.com"}), SettingsError);
  const Settings s = parse({"--smtp-url", "smtps://mail.example.com", "--smtp-from",
                            "noreply@example.com", "--smtp-user", "bot"},
                           {{"HOME", "/h"}, {"VELMORA_SMTP_PASSWORD", "s3cret"}})
                         .settings;
  EXPECT_EQ(s.smtp.password, "s3cret");
  // Choosing SMTP empties the default mailbox path.
  EXPECT_TRUE(s.mailbox_path.empty());  // mail goes out by SMTP only
  // No flag carries the password, so it cannot appear in a process listing.
  EXPECT_THROW(parse({"--smtp-password", "x"}), SettingsError);
}

TEST(Settings, SwitchesAreOnByTheirFlagOrTheirVariableSetTo1AndListedInTheHelp) {
  struct Switch {
    const char* flag;
    const char* variable;
    // A pointer to member lets one loop body check each switch on its own field.
    bool Settings::*member;
  };
  for (const Switch& s : {Switch{"--trust-forwarded-for", "VELMORA_TRUST_FORWARDED_FOR",
                                 &Settings::trust_forwarded_for},
                          Switch{"--log-polls", "VELMORA_LOG_POLLS", &Settings::log_polls}}) {
    SCOPED_TRACE(s.flag);
    EXPECT_FALSE(parse({}).settings.*s.member);
    EXPECT_TRUE(parse({s.flag}).settings.*s.member);
    EXPECT_TRUE(parse({}, {{"HOME", "/h"}, {s.variable, "1"}}).settings.*s.member);
    // "0" leaves the switch off; the tests only show "1" turning it on.
    EXPECT_FALSE(parse({}, {{"HOME", "/h"}, {s.variable, "0"}}).settings.*s.member);
    EXPECT_NE(usage_text().find(s.flag), std::string::npos);
    // The help must name each flag and its VARIABLE=1 form.
    EXPECT_NE(usage_text().find(std::string(s.variable) + "=1"), std::string::npos);
  }
  // One switch leaves the other off.
  EXPECT_FALSE(parse({"--log-polls"}).settings.trust_forwarded_for);
  EXPECT_FALSE(parse({"--trust-forwarded-for"}).settings.log_polls);
}

TEST(Settings, BadValuesAreRefusedWithAMessage) {
  // These are, in order: a port with no host, a port above 65535, an origin without a scheme, a
  // public origin that is not http(s), a zero body size, non-numeric threads, --db with no value,
  // and an unknown flag.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--listen", "8787"},
                                             {"--listen", "localhost:99999"},
                                             {"--cors-origin", "localhost:5173"},
                                             {"--public-origin", "ftp://x"},
                                             {"--max-body-mb", "0"},
                                             {"--threads", "many"},
                                             {"--db"},
                                             {"--frobnicate"}}) {
    // args[0] in the message tells which case failed.
    EXPECT_THROW(parse(args), SettingsError) << args[0];
  }
  // --help is not an error; it returns the help action.
  EXPECT_EQ(parse({"--help"}).action, Invocation::Action::kHelp);
}

}  // namespace
}  // namespace velmora::server
