#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "sqlite.hpp"
#include "store.hpp"

// The SQL of users and their tokens.
namespace velmora::server::queries {

std::optional<User> find_user_by_email(sqlite::Connection& db, const std::string& email);
std::optional<User> find_user_by_key(sqlite::Connection& db, std::int64_t key);
// The user an unexpired token belongs to.
std::optional<User> user_by_token(sqlite::Connection& db, const std::string& token_hash,
                                  std::int64_t now);

// Inside a write transaction: the user with this e-mail, created from `if_new` when missing.
std::pair<User, bool> find_or_create_user(sqlite::Connection& db, const User& if_new,
                                          std::int64_t now);
void insert_token(sqlite::Connection& db, std::int64_t user_key, const TokenGrant& token,
                  std::int64_t now);
void delete_expired_tokens(sqlite::Connection& db, std::int64_t now);

}  // namespace velmora::server::queries
