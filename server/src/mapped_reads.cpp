#include "mapped_reads.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora::server::sqlite {
namespace {

// Each file is mapped once at this length, far past its end. Parts beyond the end cannot be
// touched (that would fault), but they become readable in place as the file grows, so the
// mapping never has to move and needs no lock to read from. Files larger than this are read
// past it with plain reads.
constexpr std::uint64_t kMappedBytes = std::uint64_t{64} << 30;

// The smallest page size of the machines this runs on; touching every such page of a range
// maps all of it in.
constexpr std::uint64_t kPageBytes = 4096;

// One file's mapping, shared by every open handle of it in this process.
class FileMapping {
 public:
  // Takes over `fd`, open for reading; `base` is its mapping of kMappedBytes, or null when the
  // file could not be mapped and is read the plain way.
  FileMapping(int fd, const char* base) : fd_(fd), base_(base) {}
  ~FileMapping() {
    if (base_) munmap(const_cast<char*>(base_), kMappedBytes);
    ::close(fd_);
  }
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  // Copies `size` bytes at `offset` when all of them are in the file; false leaves the read to
  // the layer below, which also knows what to do at and past the end.
  bool read(void* into, std::size_t size, std::uint64_t offset) {
    if (!base_) return false;
    const std::uint64_t end = offset + size;
    if (end > readable_.load(std::memory_order_acquire) && end > refresh_size()) return false;
    std::memcpy(into, base_ + offset, size);
    return true;
  }

  // Maps in the pages of [offset, offset + size), which this process has just written.
  //
  // The first read of a page through a mapping costs about as much as a plain read (the memory
  // behind it has to be mapped in), and every later one next to nothing. A database's pages
  // are written by checkpoints, nearly all of them in the background, and read by requests:
  // touching each one as it is written spares the request that reads it first. (The log is not
  // touched: its writes are on an upload's path, and it is written over from its start again
  // and again, so its pages stay mapped in after the first round.)
  void map_in(std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t end = offset + size;
    if (!base_ || end > kMappedBytes) return;
    for (std::uint64_t at = offset / kPageBytes * kPageBytes; at < end; at += kPageBytes) {
      static_cast<void>(*static_cast<const volatile char*>(base_ + at));
    }
  }

  // The file is at least `end` bytes long.
  void written_to(std::uint64_t end) {
    end = std::min(end, kMappedBytes);
    std::uint64_t known = readable_.load(std::memory_order_relaxed);
    while (known < end && !readable_.compare_exchange_weak(known, end, std::memory_order_release)) {
    }
  }

  // The file is about to be cut to `size`: reads past it go below from now on. (SQLite never
  // writes a file while it cuts it, so no write can raise the size again meanwhile.)
  void cutting_to(std::uint64_t size) {
    const std::lock_guard lock(resize_mutex_);
    if (size < readable_.load(std::memory_order_relaxed)) {
      readable_.store(size, std::memory_order_release);
    }
  }

 private:
  // The file's size as it is now (another process may have written to it).
  std::uint64_t refresh_size() {
    const std::lock_guard lock(resize_mutex_);
    struct stat status {};
    if (fstat(fd_, &status) != 0) return readable_.load(std::memory_order_relaxed);
    const auto size = std::min(static_cast<std::uint64_t>(status.st_size), kMappedBytes);
    written_to(size);
    return size;
  }

  const int fd_;
  const char* const base_;
  std::mutex resize_mutex_;
  std::atomic<std::uint64_t> readable_{0};
};

// The mappings of the files open in this process, by device and inode, each with the number of
// handles using it. A mapping's descriptor is closed only with its last handle: closing any
// descriptor of a file drops every lock the process holds on it.
class MappingRegistry {
 public:
  // The mapping of the file at `path`, opened by the layer below a moment ago; null when the
  // file cannot be opened again or was replaced meanwhile (it is then read the plain way).
  FileMapping* acquire(const char* path) {
    const std::lock_guard lock(mutex_);
    struct stat named {};
    if (stat(path, &named) == 0) {
      if (auto found = mappings_.find(Key{named.st_dev, named.st_ino}); found != mappings_.end()) {
        ++found->second.handles;
        return found->second.mapping.get();
      }
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
      // Replaced under the same name meanwhile: which file the handle has is unknown, so it
      // reads the plain way. The descriptor is kept until exit, since closing it could drop a
      // lock that a handle of that file holds; the race is too rare for that to add up.
      stray_fds_.push_back(fd);
      return nullptr;
    }
    const char* base = nullptr;
    void* at = mmap(nullptr, kMappedBytes, PROT_READ, MAP_SHARED | MAP_NORESERVE, fd, 0);
    if (at != MAP_FAILED) base = static_cast<const char*>(at);
    const Key key{opened.st_dev, opened.st_ino};
    auto& entry = mappings_[key];
    entry.mapping = std::make_unique<FileMapping>(fd, base);
    entry.handles = 1;
    return entry.mapping.get();
  }

  // Called once the layer below has closed a handle: the last one takes the mapping along.
  // Under the same lock as `acquire`, so a handle opened meanwhile cannot take a lock that this
  // close would drop.
  void release(FileMapping* mapping) {
    const std::lock_guard lock(mutex_);
    for (auto it = mappings_.begin(); it != mappings_.end(); ++it) {
      if (it->second.mapping.get() != mapping) continue;
      if (--it->second.handles == 0) mappings_.erase(it);
      return;
    }
  }

 private:
  using Key = std::pair<dev_t, ino_t>;
  struct Entry {
    std::unique_ptr<FileMapping> mapping;
    int handles = 0;
  };
  std::mutex mutex_;
  std::map<Key, Entry> mappings_;
  std::vector<int> stray_fds_;
};

MappingRegistry& registry() {
  static auto* instance = new MappingRegistry;  // outlives every connection, even at exit
  return *instance;
}

// Our file handle: the layer below's handle follows it in the same allocation.
struct MappedFile {
  sqlite3_file base;
  FileMapping* mapping;  // null: read the plain way
  bool is_database;      // not its log
  sqlite3_file* below() {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + below_offset());
  }
  static constexpr std::size_t below_offset() {
    return (sizeof(sqlite3_file) + sizeof(FileMapping*) + sizeof(bool) + alignof(std::max_align_t) -
            1) /
           alignof(std::max_align_t) * alignof(std::max_align_t);
  }
};

MappedFile* as_mapped(sqlite3_file* file) { return reinterpret_cast<MappedFile*>(file); }
sqlite3_file* below(sqlite3_file* file) { return as_mapped(file)->below(); }
const sqlite3_io_methods& below_methods(sqlite3_file* file) { return *below(file)->pMethods; }

int file_close(sqlite3_file* file) {
  MappedFile* mapped = as_mapped(file);
  const int result = below_methods(file).xClose(below(file));
  if (mapped->mapping) registry().release(std::exchange(mapped->mapping, nullptr));
  return result;
}

int file_read(sqlite3_file* file, void* into, int size, sqlite3_int64 offset) {
  FileMapping* mapping = as_mapped(file)->mapping;
  if (mapping && size > 0 && offset >= 0 &&
      mapping->read(into, static_cast<std::size_t>(size), static_cast<std::uint64_t>(offset))) {
    return SQLITE_OK;
  }
  return below_methods(file).xRead(below(file), into, size, offset);
}

int file_write(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset) {
  const int result = below_methods(file).xWrite(below(file), data, size, offset);
  FileMapping* mapping = as_mapped(file)->mapping;
  if (result == SQLITE_OK && mapping && size > 0 && offset >= 0) {
    const auto from = static_cast<std::uint64_t>(offset);
    mapping->written_to(from + static_cast<std::uint64_t>(size));
    if (as_mapped(file)->is_database) mapping->map_in(from, static_cast<std::uint64_t>(size));
  }
  return result;
}

int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (FileMapping* mapping = as_mapped(file)->mapping) {
    mapping->cutting_to(static_cast<std::uint64_t>(std::max<sqlite3_int64>(0, size)));
  }
  return below_methods(file).xTruncate(below(file), size);
}

int file_sync(sqlite3_file* file, int flags) {
  return below_methods(file).xSync(below(file), flags);
}
int file_size(sqlite3_file* file, sqlite3_int64* size) {
  return below_methods(file).xFileSize(below(file), size);
}
int file_lock(sqlite3_file* file, int level) {
  return below_methods(file).xLock(below(file), level);
}
int file_unlock(sqlite3_file* file, int level) {
  return below_methods(file).xUnlock(below(file), level);
}
int file_check_reserved_lock(sqlite3_file* file, int* reserved) {
  return below_methods(file).xCheckReservedLock(below(file), reserved);
}
int file_control(sqlite3_file* file, int op, void* argument) {
  return below_methods(file).xFileControl(below(file), op, argument);
}
int file_sector_size(sqlite3_file* file) { return below_methods(file).xSectorSize(below(file)); }
int file_device_characteristics(sqlite3_file* file) {
  return below_methods(file).xDeviceCharacteristics(below(file));
}
int file_shm_map(sqlite3_file* file, int page, int page_size, int extend, void volatile** at) {
  const auto& methods = below_methods(file);
  if (methods.iVersion < 2 || !methods.xShmMap) return SQLITE_IOERR_SHMMAP;
  return methods.xShmMap(below(file), page, page_size, extend, at);
}
int file_shm_lock(sqlite3_file* file, int offset, int count, int flags) {
  const auto& methods = below_methods(file);
  if (methods.iVersion < 2 || !methods.xShmLock) return SQLITE_IOERR_SHMLOCK;
  return methods.xShmLock(below(file), offset, count, flags);
}
void file_shm_barrier(sqlite3_file* file) {
  const auto& methods = below_methods(file);
  if (methods.iVersion >= 2 && methods.xShmBarrier) methods.xShmBarrier(below(file));
}
int file_shm_unmap(sqlite3_file* file, int delete_flag) {
  const auto& methods = below_methods(file);
  if (methods.iVersion < 2 || !methods.xShmUnmap) return SQLITE_OK;
  return methods.xShmUnmap(below(file), delete_flag);
}

// Version 2: SQLite's own fetching of pages from a mapping stays off for these files.
constexpr sqlite3_io_methods kFileMethods = {
    2,
    file_close,
    file_read,
    file_write,
    file_truncate,
    file_sync,
    file_size,
    file_lock,
    file_unlock,
    file_check_reserved_lock,
    file_control,
    file_sector_size,
    file_device_characteristics,
    file_shm_map,
    file_shm_lock,
    file_shm_barrier,
    file_shm_unmap,
    nullptr,
    nullptr,
};

sqlite3_vfs* below_vfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int vfs_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
             int* out_flags) {
  MappedFile* mapped = as_mapped(file);
  mapped->base.pMethods = nullptr;
  mapped->mapping = nullptr;
  mapped->is_database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  const int result = below_vfs(vfs)->xOpen(below_vfs(vfs), name, mapped->below(), flags, out_flags);
  // SQLite closes a handle whose methods are set, even after a failed open.
  if (mapped->below()->pMethods) mapped->base.pMethods = &kFileMethods;
  if (result != SQLITE_OK || !mapped->below()->pMethods) return result;
  // Only the database and its log are read often enough to be worth a mapping; temporary
  // files have no name to share one by.
  if (name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL))) {
    mapped->mapping = registry().acquire(name);
  }
  return SQLITE_OK;
}

int vfs_delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  return below_vfs(vfs)->xDelete(below_vfs(vfs), name, sync_dir);
}
int vfs_access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  return below_vfs(vfs)->xAccess(below_vfs(vfs), name, flags, result);
}
int vfs_full_pathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return below_vfs(vfs)->xFullPathname(below_vfs(vfs), name, size, out);
}
void* vfs_dl_open(sqlite3_vfs* vfs, const char* name) {
  return below_vfs(vfs)->xDlOpen(below_vfs(vfs), name);
}
void vfs_dl_error(sqlite3_vfs* vfs, int size, char* message) {
  below_vfs(vfs)->xDlError(below_vfs(vfs), size, message);
}
void (*vfs_dl_sym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return below_vfs(vfs)->xDlSym(below_vfs(vfs), handle, symbol);
}
void vfs_dl_close(sqlite3_vfs* vfs, void* handle) {
  below_vfs(vfs)->xDlClose(below_vfs(vfs), handle);
}
int vfs_randomness(sqlite3_vfs* vfs, int size, char* out) {
  return below_vfs(vfs)->xRandomness(below_vfs(vfs), size, out);
}
int vfs_sleep(sqlite3_vfs* vfs, int microseconds) {
  return below_vfs(vfs)->xSleep(below_vfs(vfs), microseconds);
}
int vfs_current_time(sqlite3_vfs* vfs, double* now) {
  return below_vfs(vfs)->xCurrentTime(below_vfs(vfs), now);
}
int vfs_last_error(sqlite3_vfs* vfs, int size, char* message) {
  return below_vfs(vfs)->xGetLastError(below_vfs(vfs), size, message);
}
int vfs_current_time_int64(sqlite3_vfs* vfs, sqlite3_int64* now) {
  return below_vfs(vfs)->xCurrentTimeInt64(below_vfs(vfs), now);
}

sqlite3_vfs* register_layer() {
  sqlite3_initialize();
  sqlite3_vfs* plain = sqlite3_vfs_find(nullptr);
  if (!plain || plain->iVersion < 2) return nullptr;
  auto* layer = new sqlite3_vfs{};
  layer->iVersion = 2;
  layer->szOsFile = static_cast<int>(MappedFile::below_offset()) + plain->szOsFile;
  layer->mxPathname = plain->mxPathname;
  layer->zName = "velmora-mapped-reads";
  layer->pAppData = plain;
  layer->xOpen = vfs_open;
  layer->xDelete = vfs_delete;
  layer->xAccess = vfs_access;
  layer->xFullPathname = vfs_full_pathname;
  layer->xDlOpen = vfs_dl_open;
  layer->xDlError = vfs_dl_error;
  layer->xDlSym = vfs_dl_sym;
  layer->xDlClose = vfs_dl_close;
  layer->xRandomness = vfs_randomness;
  layer->xSleep = vfs_sleep;
  layer->xCurrentTime = vfs_current_time;
  layer->xGetLastError = vfs_last_error;
  layer->xCurrentTimeInt64 = vfs_current_time_int64;
  if (sqlite3_vfs_register(layer, 0) != SQLITE_OK) return nullptr;
  return layer;
}

}  // namespace

const char* mapped_reads_vfs() {
  static sqlite3_vfs* const layer = register_layer();
  return layer ? layer->zName : nullptr;
}

}  // namespace velmora::server::sqlite
