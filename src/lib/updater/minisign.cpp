/*
 * Parses minisign public keys and signatures, given as file text or as base64 of a file, and
 * checks a package read from an open descriptor against them using libsodium. Both parsers use
 * file_text and lines_of to get lines, decode the base64 lines, and check tag and length before
 * copying fields out. verify_minisign matches the key ids first, then checks the file signature
 * over the content or its BLAKE2b hash, then the global signature.
 */
#include "updater/minisign.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "command_registry.hpp"

namespace velmora::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// The prefix includes the space after the colon, and parse_minisign_signature strips the whole
// prefix, so the global signature is checked against the text after that space.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr const char* kBadKey = "更新公钥无效，无法校验更新包";
constexpr const char* kBadSignature = "更新包的签名格式无效，已拒绝安装";

void ensure_sodium() {
  // sodium_init returns 1 when the library is already set up, so calling this at each entry point
  // is harmless; only a negative result fails.
  if (sodium_init() < 0) throw CommandError("无法初始化签名校验组件");
}

std::string_view trim(std::string_view text) {
  const char* space = " \t\r\n";
  size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Decodes standard base64 with no whitespace allowed. An output buffer as long as the text is
// always large enough, and a decode that stops before the end of the text fails, so trailing
// characters are rejected.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.size());
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Drops one trailing '\r' per line; a final newline adds no empty line, and empty text gives no
// lines at all.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Both inputs come either as a minisign file or as the base64 text of one; a file always
// starts with its untrusted comment, which base64 never contains.
std::optional<std::string> file_text(std::string_view text) {
  text = trim(text);
  if (text.starts_with(kUntrustedPrefix)) return std::string(text);
  auto bytes = decode_base64(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// Callers check the decoded length first; each call copies exactly N bytes from `source`.
template <size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const std::uint8_t* source) {
  std::memcpy(target.data(), source, N);
}

// pread at an explicit offset reads from byte 0 whatever the descriptor's file position is, and
// leaves that position alone; EINTR retries, other errors throw.
std::vector<std::uint8_t> read_all(int fd) {
  std::vector<std::uint8_t> content;
  std::uint8_t buffer[1 << 16];
  off_t offset = 0;
  while (true) {
    ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw CommandError(std::string("读取更新包失败: ") + std::strerror(errno));
    }
    if (got == 0) return content;
    content.insert(content.end(), buffer, buffer + got);
    offset += got;
  }
}

// Streams the file through BLAKE2b with the 64-byte output that prehashed signatures sign, without
// holding the file in memory.
std::array<std::uint8_t, crypto_generichash_BYTES_MAX> blake2b_of(int fd) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::uint8_t buffer[1 << 16];
  off_t offset = 0;
  while (true) {
    ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw CommandError(std::string("读取更新包失败: ") + std::strerror(errno));
    }
    if (got == 0) break;
    crypto_generichash_update(&state, buffer, static_cast<size_t>(got));
    offset += got;
  }
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

}  // namespace

MinisignPublicKey parse_minisign_public_key(std::string_view text) {
  ensure_sodium();
  if (trim(text).empty()) throw CommandError("本程序未配置更新公钥，无法校验更新包");
  std::optional<std::vector<std::uint8_t>> raw = decode_base64(trim(text));
  // A bare key line decodes to 42 bytes: the 2-byte algorithm tag, the 8-byte key id and the
  // 32-byte key. Any other result is treated as a key file or its base64.
  if (!raw || raw->size() != 42) {
    // Not the key line itself: read it out of the key file.
    auto file = file_text(text);
    if (!file) throw CommandError(kBadKey);
    auto lines = lines_of(*file);
    if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) throw CommandError(kBadKey);
    raw = decode_base64(trim(lines[1]));
  }
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    throw CommandError(kBadKey);
  }
  MinisignPublicKey key;
  copy_into(key.key_id, raw->data() + 2);
  copy_into(key.key, raw->data() + 10);
  return key;
}

MinisignSignature parse_minisign_signature(std::string_view text) {
  ensure_sodium();
  auto file = file_text(text);
  if (!file) throw CommandError(kBadSignature);
  auto lines = lines_of(*file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    throw CommandError(kBadSignature);
  }
  auto body = decode_base64(trim(lines[1]));
  auto global = decode_base64(trim(lines[3]));
  if (!body || body->size() != 74 || !global || global->size() != 64 || (*body)[0] != 'E' ||
      ((*body)[1] != 'd' && (*body)[1] != 'D')) {
    throw CommandError(kBadSignature);
  }
  MinisignSignature signature;
  signature.prehashed = (*body)[1] == 'D';
  copy_into(signature.key_id, body->data() + 2);
  copy_into(signature.signature, body->data() + 10);
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_into(signature.global_signature, global->data());
  return signature;
}

void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, int fd) {
  ensure_sodium();
  // Comparing the ids first gives a distinct message for a package signed with another key, before
  // any byte of the file is read.
  if (key.key_id != signature.key_id) {
    throw CommandError("更新包不是用本程序信任的密钥签名的，已拒绝安装");
  }
  bool valid = false;
  if (signature.prehashed) {
    auto hash = blake2b_of(fd);
    valid = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                        key.key.data()) == 0;
  } else {
    auto content = read_all(fd);
    valid = crypto_sign_verify_detached(signature.signature.data(), content.data(), content.size(),
                                        key.key.data()) == 0;
  }
  if (!valid) throw CommandError("更新包签名校验失败，文件可能已被篡改，已拒绝安装");

  // The global signature covers the 64 signature bytes directly followed by the trusted comment,
  // with no separator.
  std::vector<std::uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(),
                                  signed_comment.size(), key.key.data()) != 0) {
    throw CommandError("更新包签名的可信注释校验失败，已拒绝安装");
  }
}

}  // namespace velmora::updater
