#pragma once

#include <string>
#include <string_view>

namespace velmora::server {

// Random values and their one-way forms. Secrets handed to users (tokens, QR keys, e-mail codes)
// are kept only as hashes, so a copy of the database signs nobody in.

// 256 random bits as URL-safe base64 without padding (43 characters).
std::string random_token();
// `bytes` random bytes as lower-case hex.
std::string random_hex(std::size_t bytes);
// Six uniformly random decimal digits, leading zeros kept.
std::string random_code();
// A random version-4 UUID in the usual 8-4-4-4-12 form.
std::string random_uuid();

// BLAKE2b-256 of a high-entropy secret, as hex. No salt is needed for 256-bit tokens.
std::string hash_secret(std::string_view secret);
// BLAKE2b-256 keyed with a per-code salt: a six-digit code has too little entropy to be hashed
// unsalted.
std::string hash_code(std::string_view code, std::string_view salt_hex);

bool equal_in_constant_time(std::string_view a, std::string_view b);

std::string base64(std::string_view bytes);

}  // namespace velmora::server
