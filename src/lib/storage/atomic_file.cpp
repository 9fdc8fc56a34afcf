/*
 * Replaces a file by writing a hidden temporary file beside it, syncing it, closing it and
 * renaming it over the target, then syncing the folder. Fd closes its descriptor on destruction
 * unless released. Any failure after the temporary file exists removes it and rethrows a
 * std::system_error that carries errno.
 */
#include "storage/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace velmora {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor out so close() can be checked, and the destructor will not close it a
  // second time.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Must run right after the failing call, before anything else can change errno.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

std::filesystem::path temp_path_for(const std::filesystem::path& path) {
  std::random_device random;
  // For example ".notes.json.tmp-4242-123456" in the target's own folder, so the rename stays on
  // one filesystem.
  return path.parent_path() /
         ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
          std::to_string(random()));
}

}  // namespace

void write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temp = temp_path_for(path);
  // O_EXCL makes open fail rather than reuse a file that is already there.
  Fd file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (file.get() < 0) fail("open");
  try {
    const char* cursor = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      ssize_t written = ::write(file.get(), cursor, left);
      if (written < 0) {
        // An interrupted write is retried; a partial write only advances the cursor.
        if (errno == EINTR) continue;
        fail("write");
      }
      cursor += written;
      left -= static_cast<size_t>(written);
    }
    if (::fsync(file.get()) != 0) fail("fsync");
    if (::close(file.release()) != 0) fail("close");
    if (::rename(temp.c_str(), path.c_str()) != 0) fail("rename");
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // The rename is durable only once the folder's entry is on disk too.
  Fd dir(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be opened or synced is ignored, because the file has already been
  // replaced.
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace velmora
