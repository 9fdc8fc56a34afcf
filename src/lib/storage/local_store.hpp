#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "command_registry.hpp"
#include "storage/data_dir.hpp"
#include "storage/local_store_file.hpp"

namespace velmora {

// The five storage operations on one user's data file. Each call resolves and creates the
// data folder first, and leaves the file untouched unless it can write the whole new content.
class LocalStore {
 public:
  using Clock = std::function<std::int64_t()>;

  explicit LocalStore(DataDirResolver data_dir = app_data_dir, Clock now_ms = wall_clock_ms);

  Json load_snapshot(const std::string& user_id) const;
  // `document` is the sync document as JSON text; it is checked while it is written.
  void save_snapshot(const std::string& user_id, std::string_view document) const;
  void queue_mutation(const std::string& user_id, Json item) const;
  Json load_outbox(const std::string& user_id) const;
  void clear_outbox(const std::string& user_id) const;

  std::filesystem::path store_path(const std::string& user_id) const;

  // Milliseconds since 1970 on the wall clock; 0 for a clock set before 1970.
  static std::int64_t wall_clock_ms();

 private:
  LocalStoreFile load_store(const std::filesystem::path& path,
                            StoreData data = StoreData::kRead) const;
  void save_store(const std::filesystem::path& path, const std::string& bytes,
                  const LocalStoreFile& file) const;

  // What a save keeps of the file it replaces, as last written or read by us. A save trusts it
  // only while the file on disk is still that very file, so it need not read 40 MB back first.
  struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  struct KnownFile {
    FileIdentity identity;
    std::uint32_t version = 1;
    Json outbox;
  };
  static std::optional<FileIdentity> identity_of(const std::filesystem::path& path);
  void remember(const std::filesystem::path& path, std::optional<FileIdentity> identity,
                const LocalStoreFile& file) const;
  std::optional<LocalStoreFile> recall(const std::filesystem::path& path) const;

  DataDirResolver data_dir_;
  Clock now_ms_;
  mutable std::mutex known_mutex_;
  mutable std::map<std::filesystem::path, KnownFile> known_;
  // The text of the last snapshot written, kept for the next one (see
  // serialize_store_file_with_document).
  mutable std::mutex save_mutex_;
  mutable std::string save_buffer_;
};

void register_storage_commands(CommandRegistry& registry, const LocalStore& store);

}  // namespace velmora
