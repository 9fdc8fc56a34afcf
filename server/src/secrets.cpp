/*
 * Wraps libsodium for the server's random values, BLAKE2b hashes, constant-time comparison and
 * base64. The random, hashing and base64 functions first call ensure_sodium, which initialises the
 * library once per process and throws on every call if that failed.
 */
#include "secrets.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace velmora::server {
namespace {

void ensure_sodium() {
  // A function-local static runs sodium_init once, even when several threads call it first at the
  // same time; only a negative result counts as failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::string to_hex(const unsigned char* data, std::size_t size) {
  // sodium_bin2hex writes a NUL after the digits, so the buffer has one extra byte, which pop_back
  // removes.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), data, size);
  hex.pop_back();
  return hex;
}

// An empty key passes nullptr, which gives an unkeyed hash; the digest is crypto_generichash_BYTES
// long, printed as twice that many hex characters.
std::string blake2b_hex(std::string_view message, std::string_view key) {
  ensure_sodium();
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                     key.empty() ? nullptr : reinterpret_cast<const unsigned char*>(key.data()),
                     key.size());
  return to_hex(digest.data(), digest.size());
}

std::string encode_base64(std::string_view bytes, int variant) {
  const std::size_t capacity = sodium_base64_encoded_len(bytes.size(), variant);
  std::string text(capacity, '\0');
  sodium_bin2base64(text.data(), capacity, reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  text.resize(capacity - 1);  // drop the terminating NUL
  return text;
}

}  // namespace

std::string random_token() {
  ensure_sodium();
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return encode_base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::string random_hex(std::size_t bytes) {
  ensure_sodium();
  std::string buffer(bytes, '\0');
  randombytes_buf(buffer.data(), buffer.size());
  return to_hex(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size());
}

std::string random_code() {
  ensure_sodium();
  // randombytes_uniform gives 0 to 999999 without modulo bias, and the padding turns 4217 into
  // "004217".
  std::string code = std::to_string(randombytes_uniform(1'000'000));
  return std::string(6 - code.size(), '0') + code;
}

std::string random_uuid() {
  ensure_sodium();
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // Sets the version nibble to 4 and the top two variant bits to 10, as a random UUID requires.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  const std::string hex = to_hex(bytes.data(), bytes.size());
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

std::string hash_secret(std::string_view secret) { return blake2b_hex(secret, {}); }

std::string hash_code(std::string_view code, std::string_view salt_hex) {
  // The salt's hex text itself, not its decoded bytes, is the hash key.
  return blake2b_hex(code, salt_hex);
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // Different lengths return at once; after that, sodium_memcmp's time depends only on the length,
  // not on where the bytes first differ.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64(std::string_view bytes) {
  ensure_sodium();
  return encode_base64(bytes, sodium_base64_VARIANT_ORIGINAL);
}

}  // namespace velmora::server
