#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sqlite.hpp"
#include "store.hpp"

// The SQL of synced records.
namespace velmora::server::queries {

// One upload inside the open write transaction.
UploadOutcome apply_upload(sqlite::Connection& db, std::int64_t user_key,
                           const std::vector<IncomingRecord>& records, std::int64_t now);

// What Store::download means, read in one read transaction of its own.
DownloadPage download(sqlite::Connection& db, std::int64_t user_key,
                      const std::vector<std::string>& collections, std::int64_t after,
                      std::optional<std::size_t> limit, const RecordSink& sink);

}  // namespace velmora::server::queries
