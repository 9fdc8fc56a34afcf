#pragma once

// Helpers shared by the updater tests: temporary folders, keys and signatures made by the
// real minisign tool, and a local HTTP server on an ephemeral loopback port.

#include <fcntl.h>
#include <httplib.h>
#include <sodium.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "command_registry.hpp"

extern char** environ;

namespace velmora::updater::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "velmora-updater-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// The text of the CommandError `action` throws, or "" when it succeeds.
template <typename Action>
std::string error_text(Action&& action) {
  try {
    action();
    return "";
  } catch (const CommandError& error) {
    return error.what();
  }
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string base64(const std::string& bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

// A deterministic package body: bytes 0..255 repeated.
inline std::string package_bytes(size_t size, unsigned char seed = 0) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i + seed) & 0xFF);
  return bytes;
}

// Runs the minisign tool quietly; throws when it fails or is missing (scripts/setup
// installs it).
inline void minisign(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "minisign");
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "minisign", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("the minisign tool is not installed");
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("minisign failed: " + arguments[1]);
  }
}

struct TestKey {
  fs::path public_file;
  fs::path secret_file;
  std::string line;         // the key's own base64 line (56 characters)
  std::string file_base64;  // base64 text of the whole key file (152 characters)
};

// A fresh key pair without password, made by the tool itself.
inline TestKey make_key(const fs::path& folder, const std::string& name) {
  TestKey key{folder / (name + ".pub"), folder / (name + ".key"), {}, {}};
  minisign({"-G", "-W", "-f", "-p", key.public_file.string(), "-s", key.secret_file.string()});
  const std::string text = read_file(key.public_file);
  const size_t line_start = text.find('\n') + 1;
  key.line = text.substr(line_start, text.find('\n', line_start) - line_start);
  key.file_base64 = base64(text);
  return key;
}

enum class SignMode { Default, Legacy, Prehashed };

// Signs `file` and returns the text of the .minisig file.
inline std::string sign(const TestKey& key, const fs::path& file, SignMode mode,
                        const std::string& trusted_comment = "velmora test package") {
  const fs::path signature = file.string() + ".minisig";
  std::vector<std::string> arguments = {"-S",           "-s", key.secret_file.string(), "-m",
                                        file.string(),  "-x", signature.string(),       "-t",
                                        trusted_comment};
  if (mode == SignMode::Legacy) arguments.push_back("-l");
  if (mode == SignMode::Prehashed) arguments.push_back("-H");
  minisign(arguments);
  return read_file(signature);
}

// A cpp-httplib server on 127.0.0.1 with a port picked by the system, stopped on scope exit.
class LocalServer {
 public:
  LocalServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;
  ~LocalServer() {
    server_.stop();
    thread_.join();
  }
  httplib::Server& routes() { return server_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace velmora::updater::testing
