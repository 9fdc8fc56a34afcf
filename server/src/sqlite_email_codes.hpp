#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sqlite.hpp"
#include "store.hpp"

// The SQL of e-mail sign-in codes. The functions mean what Store's functions of the same name
// do; each that reads and then writes does so in a write transaction of its own.
namespace velmora::server::queries {

CodeReservation put_email_code(sqlite::Connection& db, const EmailCode& code,
                               std::int64_t min_interval_ms);
void drop_email_code(sqlite::Connection& db, const std::string& email, const std::string& hash);
CodeRedemption redeem_email_code(sqlite::Connection& db, const std::string& email,
                                 const std::function<bool(const EmailCode&)>& matches,
                                 int max_wrong_tries, const User& if_new, const TokenGrant& token,
                                 std::int64_t now);
void delete_expired_email_codes(sqlite::Connection& db, std::int64_t now);

}  // namespace velmora::server::queries
