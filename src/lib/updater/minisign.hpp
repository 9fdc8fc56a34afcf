#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::updater {

// A minisign public key: algorithm "Ed", an 8-byte key id and the Ed25519 key.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// One minisign signature. "Ed" signs the file itself, "ED" (what current minisign writes by
// default) signs the BLAKE2b-512 hash of the file. The global signature covers the file
// signature followed by the trusted comment, so the comment cannot be swapped either.
struct MinisignSignature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Accepts the key's own line of base64 (56 characters) or the base64 text of the whole key
// file (152 characters, the form release tooling hands out), or the key file's text.
// Throws CommandError when the text is no minisign public key.
MinisignPublicKey parse_minisign_public_key(std::string_view text);

// Accepts the base64 text of a .minisig file (what the update feed carries) or the file's
// text itself. Throws CommandError when it is malformed.
MinisignSignature parse_minisign_signature(std::string_view text);

// Checks the whole content of the open file `fd` (read from offset 0) against the signature.
// Fails closed: any doubt throws CommandError with a Chinese message.
void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, int fd);

}  // namespace velmora::updater
