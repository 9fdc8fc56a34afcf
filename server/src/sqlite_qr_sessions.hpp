#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sqlite.hpp"
#include "store.hpp"

// The SQL of QR sign-in sessions. The functions mean what Store's functions of the same name do.
namespace velmora::server::queries {

void add_qr_session(sqlite::Connection& db, const QrSession& session);
std::optional<QrSession> qr_session_by_scan(sqlite::Connection& db, const std::string& scan_hash);
bool scan_qr_session(sqlite::Connection& db, const std::string& scan_hash, std::int64_t user_key,
                     std::int64_t now);
bool move_qr_session(sqlite::Connection& db, const std::string& scan_hash,
                     const std::vector<QrState>& from, QrState to,
                     std::optional<std::int64_t> user_key, std::int64_t now);
// In a write transaction of its own: a confirmed session is claimed at most once.
QrPoll poll_qr_session(sqlite::Connection& db, const std::string& poll_hash,
                       const TokenGrant& token, std::int64_t claim_grace_ms, std::int64_t now);
void delete_expired_qr_sessions(sqlite::Connection& db, std::int64_t now);

}  // namespace velmora::server::queries
