/*
 * Turns command-line arguments and environment variables into an Invocation. parse_invocation
 * first scans the arguments: it stops at --help or --version, records switches, and collects the
 * values of known value flags. It then resolves each setting from the last flag, else its
 * environment variable, else a default. It also checks the listen address, origins, SMTP options
 * and numbers, and throws SettingsError with a console message at the first bad value. The two
 * option tables are the only flags accepted.
 */
#include "settings.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace velmora::server {
namespace {

struct Option {
  const char* flag;
  const char* env;  // nullptr: flag only
};

// Flags that take a value, with their environment variable.
const std::vector<Option>& value_options() {
  static const std::vector<Option> options = {
      {"--listen", "VELMORA_LISTEN"},
      {"--db", "VELMORA_DB"},
      {"--cors-origin", "VELMORA_CORS_ORIGINS"},
      {"--ui-dir", "VELMORA_UI_DIR"},
      {"--releases-dir", "VELMORA_RELEASES_DIR"},
      {"--public-origin", "VELMORA_PUBLIC_ORIGIN"},
      {"--mailbox", "VELMORA_MAILBOX"},
      {"--smtp-url", "VELMORA_SMTP_URL"},
      {"--smtp-user", "VELMORA_SMTP_USER"},
      {"--smtp-from", "VELMORA_SMTP_FROM"},
      {"--max-body-mb", "VELMORA_MAX_BODY_MB"},
      {"--threads", "VELMORA_THREADS"},
  };
  return options;
}

// Flags that take no value, with their environment variable (on when it is "1").
const std::vector<Option>& switch_options() {
  static const std::vector<Option> options = {
      {"--trust-forwarded-for", "VELMORA_TRUST_FORWARDED_FOR"},
      {"--log-polls", "VELMORA_LOG_POLLS"},
  };
  return options;
}

// Strips spaces and tabs only; a string of nothing but blanks becomes empty.
std::string trim(std::string text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string strip_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

bool is_web_origin(const std::string& text) {
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return false;
  const std::string scheme = text.substr(0, scheme_end);
  return (scheme == "http" || scheme == "https") && text.size() > scheme_end + 3 &&
         text.find_first_of(" \t\r\n\"'<>") == std::string::npos;
}

long parse_number(const std::string& text, const char* name, long min, long max) {
  long value = 0;
  // from_chars rejects a leading '+' or space, and the end check rejects trailing text, so "12"
  // passes but "12abc" and " 12" do not. Overflow and values outside min..max fail too.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    throw SettingsError(std::string(name) + ": expected a whole number from " +
                        std::to_string(min) + " to " + std::to_string(max) + ", got \"" + text +
                        "\"");
  }
  return value;
}

void parse_listen(const std::string& text, Settings& settings) {
  std::string host;
  std::string port;
  // A bracketed address must be followed directly by ':', so "[::1]:8787" gives host "::1" and
  // port "8787".
  if (!text.empty() && text.front() == '[') {  // [::1]:8787
    const auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      throw SettingsError("--listen: expected [address]:port, got \"" + text + "\"");
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    // The last colon splits host from port, so an unbracketed "::1:80" still gives host "::1" and
    // port "80"; a leading colon, meaning an empty host, is rejected.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
      throw SettingsError("--listen: expected address:port, got \"" + text + "\"");
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  settings.listen_host = host;
  // An empty or non-numeric port fails in parse_number under the name "--listen port".
  settings.listen_port = static_cast<int>(parse_number(port, "--listen port", 0, 65535));
}

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // Looping while start <= size lets a trailing comma produce one last empty item, which is
  // dropped like any other blank: "a, ,b," gives a and b.
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const std::string item =
        trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!item.empty()) items.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// XDG_DATA_HOME wins when it is set and non-empty, otherwise HOME/.local/share is used; with
// neither one, no default path can be formed.
std::string default_data_dir(const std::function<const char*(const char*)>& env) {
  const char* xdg = env("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/velmora-server";
  const char* home = env("HOME");
  if (!home || !*home) throw SettingsError("--db: neither XDG_DATA_HOME nor HOME is set");
  return std::string(home) + "/.local/share/velmora-server";
}

}  // namespace

Invocation parse_invocation(const std::vector<std::string>& args,
                            const std::function<const char*(const char*)>& env) {
  Invocation invocation;
  std::map<std::string, std::vector<std::string>> given;  // flag -> values in order
  std::set<std::string> switched;                         // switches given as flags
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // Arguments are checked in order, so an unknown option before --help throws, while one after
    // it is never looked at.
    if (arg == "--help" || arg == "-h") {
      invocation.action = Invocation::Action::kHelp;
      return invocation;
    }
    if (arg == "--version") {
      invocation.action = Invocation::Action::kVersion;
      return invocation;
    }
    // A switch matches only its bare flag; "--log-polls=1" is not a switch, and since it is not a
    // value flag either, it is rejected as unknown.
    if (std::any_of(switch_options().begin(), switch_options().end(),
                    [&](const Option& option) { return arg == option.flag; })) {
      switched.insert(arg);
      continue;
    }
    std::optional<std::string> value;
    // The value is split off at the first '=', so "--db=a=b.db" gives the value "a=b.db".
    if (const auto equals = arg.find('='); equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    const bool known = std::any_of(value_options().begin(), value_options().end(),
                                   [&](const Option& option) { return arg == option.flag; });
    if (!known) throw SettingsError("unknown option \"" + arg + "\" (see --help)");
    if (!value) {
      if (i + 1 >= args.size()) throw SettingsError(arg + " needs a value");
      // The next argument is taken whatever it looks like, so "--db --threads" sets the database
      // path to "--threads".
      value = args[++i];
    }
    given[arg].push_back(*value);
  }

  // The last flag wins, else the environment; --cors-origin collects every occurrence.
  auto setting = [&](const Option& option) -> std::optional<std::string> {
    const auto found = given.find(option.flag);
    if (found != given.end()) return found->second.back();
    // An environment variable set to an empty string counts as unset.
    if (const char* value = option.env ? env(option.env) : nullptr; value && *value) return value;
    return std::nullopt;
  };
  auto lookup = [&](const char* flag) {
    for (const Option& option : value_options()) {
      if (std::string(option.flag) == flag) return setting(option);
    }
    return std::optional<std::string>();
  };

  Settings& s = invocation.settings;
  if (auto listen = lookup("--listen")) parse_listen(*listen, s);
  s.database_path = lookup("--db").value_or(default_data_dir(env) + "/velmora.db");
  // Every --cors-origin flag is kept and each one is split on commas, so "--cors-origin a,b
  // --cors-origin c" gives a, b and c; the environment list is used only when no such flag was
  // given.
  if (const auto found = given.find("--cors-origin"); found != given.end()) {
    for (const auto& value : found->second) {
      for (auto& origin : split_list(value)) s.cors_origins.push_back(origin);
    }
  } else if (auto origins = lookup("--cors-origin")) {
    s.cors_origins = split_list(*origins);
  }
  for (auto& origin : s.cors_origins) {
    origin = strip_trailing_slashes(origin);
    if (origin != "*" && !is_web_origin(origin)) {
      throw SettingsError("--cors-origin: \"" + origin + "\" is not an http(s) origin");
    }
  }
  s.ui_dir = lookup("--ui-dir").value_or("");
  s.releases_dir = lookup("--releases-dir").value_or("");
  // Stored without a trailing slash, because load_releases appends "/releases/..." to it directly.
  s.public_origin = strip_trailing_slashes(lookup("--public-origin").value_or(""));
  if (!s.public_origin.empty() && !is_web_origin(s.public_origin)) {
    throw SettingsError("--public-origin: \"" + s.public_origin + "\" is not an http(s) URL");
  }
  s.smtp.url = lookup("--smtp-url").value_or("");
  s.smtp.user = lookup("--smtp-user").value_or("");
  s.smtp.from = lookup("--smtp-from").value_or("");
  // The password is read from the environment only: a flag would show in the process list.
  if (const char* password = env("VELMORA_SMTP_PASSWORD")) s.smtp.password = password;
  if (!s.smtp.url.empty()) {
    if (s.smtp.url.rfind("smtp://", 0) != 0 && s.smtp.url.rfind("smtps://", 0) != 0) {
      throw SettingsError("--smtp-url: expected smtp:// or smtps://");
    }
    if (s.smtp.from.empty()) throw SettingsError("--smtp-from is needed with --smtp-url");
  }
  s.mailbox_path = lookup("--mailbox").value_or("");
  // With no SMTP URL and no mailbox, the mailbox goes beside the database: "/var/lib/v/velmora.db"
  // gives "/var/lib/v/mailbox.jsonl", and a bare "velmora.db" gives "./mailbox.jsonl".
  if (s.smtp.url.empty() && s.mailbox_path.empty()) {
    const auto parent = std::filesystem::path(s.database_path).parent_path();
    s.mailbox_path = (parent.empty() ? std::filesystem::path(".") : parent) / "mailbox.jsonl";
  }
  if (auto size = lookup("--max-body-mb")) {
    // Shifting left by 20 turns MiB into bytes, so 8 becomes 8388608.
    s.max_body_bytes = static_cast<std::size_t>(parse_number(*size, "--max-body-mb", 1, 1024))
                       << 20;
  }
  if (auto threads = lookup("--threads")) {
    s.threads = static_cast<int>(parse_number(*threads, "--threads", 2, 4096));
  }
  // A switch is on when given as a flag or when its variable is "1".
  auto switched_on = [&](const char* flag) {
    // From the environment, only the exact value "1" turns a switch on; "true" or "yes" leave it
    // off.
    if (switched.count(flag)) return true;
    for (const Option& option : switch_options()) {
      if (std::string(option.flag) != flag || !option.env) continue;
      const char* value = env(option.env);
      return value && std::string(value) == "1";
    }
    return false;
  };
  s.trust_forwarded_for = switched_on("--trust-forwarded-for");
  s.log_polls = switched_on("--log-polls");
  return invocation;
}

std::string usage_text() {
  return R"(Usage: velmora-server [options]

Options (each also read from the environment variable in brackets; flags win):
  --listen ADDR:PORT      address to listen on, port 0 picks a free one
                          [VELMORA_LISTEN] (default 127.0.0.1:8787)
  --db FILE               SQLite database [VELMORA_DB]
                          (default $XDG_DATA_HOME/velmora-server/velmora.db)
  --cors-origin ORIGIN    browser origin allowed to call the API; repeat or separate with
                          commas, "*" for any [VELMORA_CORS_ORIGINS] (default none)
  --ui-dir DIR            built UI served at / [VELMORA_UI_DIR]
  --releases-dir DIR      releases offered as updates [VELMORA_RELEASES_DIR]
  --public-origin URL     origin used in QR codes and download links
                          [VELMORA_PUBLIC_ORIGIN] (default http://<listen address>)
  --mailbox FILE          development mailbox: sign-in codes are appended here and printed
                          [VELMORA_MAILBOX] (default mailbox.jsonl beside the database)
  --smtp-url URL          deliver codes by SMTP instead: smtps://host:465 or smtp://host:587
                          [VELMORA_SMTP_URL]; password only from VELMORA_SMTP_PASSWORD
  --smtp-user NAME        SMTP login [VELMORA_SMTP_USER]
  --smtp-from ADDRESS     sender address [VELMORA_SMTP_FROM]
  --max-body-mb N         largest request body in MiB [VELMORA_MAX_BODY_MB] (default 32)
  --threads N             worker threads [VELMORA_THREADS] (default 256)
  --trust-forwarded-for   take the client address from X-Forwarded-For (behind a proxy)
                          [VELMORA_TRUST_FORWARDED_FOR=1]
  --log-polls             log the requests clients repeat on a timer too (the QR sign-in
                          status poll, health checks) [VELMORA_LOG_POLLS=1]
  --help, --version
)";
}

}  // namespace velmora::server
