/*
 * Keeps each user's sync document and outbox in one JSON file in the data folder, and runs every
 * operation as a read, change and whole-file rewrite. For each path it caches the version and
 * outbox last read or written, together with the file's stat identity. save_snapshot reuses that
 * cache instead of reading the file again while the identity still matches. load_store parses a
 * file and records it; save_store writes a file and records it, or drops the entry when the write
 * fails. known_mutex_ guards the cache, and save_mutex_ guards the shared save buffer.
 */
#include "storage/local_store.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

#include "json/utf8.hpp"
#include "storage/atomic_file.hpp"

namespace velmora {

LocalStore::LocalStore(DataDirResolver data_dir, Clock now_ms)
    : data_dir_(std::move(data_dir)), now_ms_(std::move(now_ms)) {}

std::int64_t LocalStore::wall_clock_ms() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before 1970 gives a negative count, which is clamped to 0.
  return ms < 0 ? 0 : ms;
}

std::filesystem::path LocalStore::store_path(const std::string& user_id) const {
  std::filesystem::path dir = data_dir_();
  ensure_private_dir(dir);
  // The file name comes from the id with unsafe characters replaced, so an id cannot reach outside
  // the folder.
  return dir / store_file_name(user_id);
}

namespace {

// One read into a buffer of the file's size; a 30 MB file through a string stream costs
// several copies.
std::string read_whole_file(const std::filesystem::path& path) {
  // Opening at the end makes tellg() report the file's size.
  std::ifstream input(path, std::ios::binary | std::ios::ate);
  if (!input) throw CommandError(std::string("读取本地数据失败: ") + std::strerror(errno));
  const std::streamoff size = input.tellg();
  if (size < 0) throw CommandError(std::string("读取本地数据失败: ") + std::strerror(errno));
  std::string text(static_cast<size_t>(size), '\0');
  input.seekg(0);
  input.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read, for example from a file cut down between tellg and read, is reported as an error
  // rather than returned padded with zeros.
  if (input.bad() || input.gcount() != static_cast<std::streamsize>(text.size())) {
    throw CommandError(std::string("读取本地数据失败: ") + std::strerror(errno));
  }
  return text;
}

}  // namespace

std::optional<LocalStore::FileIdentity> LocalStore::identity_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // Nanosecond mtime, so a rewrite in place with the same size still differs; for example 12 s and
  // 500 ns gives 12'000'000'500. A replacement by rename changes the inode.
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::int64_t>(info.st_size),
                      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

void LocalStore::remember(const std::filesystem::path& path, std::optional<FileIdentity> identity,
                          const LocalStoreFile& file) const {
  std::lock_guard lock(known_mutex_);
  // Without an identity the entry is dropped, so the next save reads the file again.
  if (!identity) {
    known_.erase(path);
    return;
  }
  known_[path] = KnownFile{*identity, file.version, file.outbox};
}

std::optional<LocalStoreFile> LocalStore::recall(const std::filesystem::path& path) const {
  // stat runs outside the lock; only the map lookup is guarded.
  std::optional<FileIdentity> identity = identity_of(path);
  std::lock_guard lock(known_mutex_);
  auto known = known_.find(path);
  // Any mismatch in device, inode, size or mtime gives up the cache.
  if (!identity || known == known_.end() || !(known->second.identity == *identity)) return std::nullopt;
  // Only version and outbox are filled; data stays null and updated_at 0, and save_snapshot
  // replaces both.
  LocalStoreFile file;
  file.version = known->second.version;
  file.outbox = known->second.outbox;
  return file;
}

LocalStoreFile LocalStore::load_store(const std::filesystem::path& path, StoreData data) const {
  std::error_code error;
  // A missing file, or one whose existence cannot be checked, gives a fresh file (version 1, empty
  // outbox, null data) that is not recorded in the cache.
  if (!std::filesystem::exists(path, error) || error) {
    LocalStoreFile fresh;
    fresh.updated_at = now_ms_();
    return fresh;
  }
  // Taken before reading: if the file changes meanwhile, what is remembered cannot match it.
  std::optional<FileIdentity> identity = identity_of(path);
  std::string text = read_whole_file(path);
  // Invalid UTF-8 is rejected before parsing starts.
  if (!is_valid_utf8(text)) throw CommandError("读取本地数据失败: 文件不是有效的 UTF-8 文本");
  LocalStoreFile file = parse_store_file(text, data);
  remember(path, identity, file);
  return file;
}

void LocalStore::save_store(const std::filesystem::path& path, const std::string& bytes,
                            const LocalStoreFile& file) const {
  try {
    write_file_atomically(path, bytes);
  } catch (const std::system_error& error) {
    // On a failed write the entry is dropped, so no later save trusts an identity that was never
    // checked.
    remember(path, std::nullopt, file);
    throw CommandError("写入本地数据失败: " + error.code().message());
  }
  // The identity is taken after the rename; if stat fails, the entry is erased.
  remember(path, identity_of(path), file);
}

Json LocalStore::load_snapshot(const std::string& user_id) const {
  auto path = store_path(user_id);
  std::error_code error;
  // A user without a file gets null, and no file is created.
  if (!std::filesystem::exists(path, error) || error) return nullptr;
  return load_store(path).data;
}

void LocalStore::save_snapshot(const std::string& user_id, std::string_view document) const {
  auto path = store_path(user_id);
  // Only the old file's version and outbox are kept: its document is checked, never built, and
  // not even read again when it is still the file we last wrote.
  std::optional<LocalStoreFile> known = recall(path);
  // StoreData::kSkip checks the old document's syntax but does not build it.
  LocalStoreFile file = known ? std::move(*known) : load_store(path, StoreData::kSkip);
  file.updated_at = now_ms_();
  // The lock covers serialising and writing, because both use save_buffer_.
  std::lock_guard lock(save_mutex_);
  serialize_store_file_with_document(file, document, save_buffer_);
  save_store(path, save_buffer_, file);
}

void LocalStore::queue_mutation(const std::string& user_id, Json item) const {
  auto path = store_path(user_id);
  // This is a full read, because serialize_store_file writes file.data back; with kSkip the
  // document would be saved as null.
  LocalStoreFile file = load_store(path);
  file.outbox.push_back(std::move(item));
  file.updated_at = now_ms_();
  save_store(path, serialize_store_file(file), file);
}

Json LocalStore::load_outbox(const std::string& user_id) const {
  // Only the outbox is needed, so the document is skipped.
  return load_store(store_path(user_id), StoreData::kSkip).outbox;
}

void LocalStore::clear_outbox(const std::string& user_id) const {
  auto path = store_path(user_id);
  LocalStoreFile file = load_store(path);
  // The document and version are kept; only the outbox is emptied.
  file.outbox = Json::array();
  file.updated_at = now_ms_();
  save_store(path, serialize_store_file(file), file);
}

namespace {

const Json& input_of(const Json& args) {
  auto input = args.find("input");
  // Throws when "input" is missing or is not an object.
  if (input == args.end() || !input->is_object()) throw CommandError("命令参数无效: 缺少 input 对象");
  return *input;
}

std::string user_id_of(const Json& input) {
  auto user_id = input.find("userId");
  // A numeric userId is rejected, not converted.
  if (user_id == input.end() || !user_id->is_string()) {
    throw CommandError("命令参数无效: userId 必须是字符串");
  }
  return user_id->get<std::string>();
}

const Json& required_member(const Json& input, const char* key) {
  auto found = input.find(key);
  // Only presence is required; any JSON value, null included, is accepted.
  if (found == input.end()) throw CommandError(std::string("命令参数无效: 缺少 ") + key);
  return *found;
}

}  // namespace

// The lambdas hold `store` by reference, so it must outlive the registry.
void register_storage_commands(CommandRegistry& registry, const LocalStore& store) {
  registry.add("storage_load_snapshot", [&store](const Json& args) {
    return store.load_snapshot(user_id_of(input_of(args)));
  });
  // The document arrives as raw text beside args; the user id is checked before the text is
  // required.
  registry.add_document("storage_save_snapshot", [&store](const Json& args,
                                                         std::optional<std::string_view> document) {
    const Json& input = input_of(args);
    std::string user_id = user_id_of(input);
    if (!document) throw CommandError("命令参数无效: 缺少 data");
    store.save_snapshot(user_id, *document);
    return Json(nullptr);
  });
  registry.add("storage_queue_mutation", [&store](const Json& args) {
    const Json& input = input_of(args);
    store.queue_mutation(user_id_of(input), required_member(input, "item"));
    return Json(nullptr);
  });
  registry.add("storage_load_outbox", [&store](const Json& args) {
    return store.load_outbox(user_id_of(input_of(args)));
  });
  registry.add("storage_clear_outbox", [&store](const Json& args) {
    store.clear_outbox(user_id_of(input_of(args)));
    return Json(nullptr);
  });
}

}  // namespace velmora
