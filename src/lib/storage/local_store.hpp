#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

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
  void save_snapshot(const std::string& user_id, const Json& data) const;
  void queue_mutation(const std::string& user_id, Json item) const;
  Json load_outbox(const std::string& user_id) const;
  void clear_outbox(const std::string& user_id) const;

  std::filesystem::path store_path(const std::string& user_id) const;

  // Milliseconds since 1970 on the wall clock; 0 for a clock set before 1970.
  static std::int64_t wall_clock_ms();

 private:
  LocalStoreFile load_store(const std::filesystem::path& path,
                            StoreData data = StoreData::kRead) const;
  void save_store(const std::filesystem::path& path, const std::string& bytes) const;

  DataDirResolver data_dir_;
  Clock now_ms_;
};

void register_storage_commands(CommandRegistry& registry, const LocalStore& store);

}  // namespace velmora
