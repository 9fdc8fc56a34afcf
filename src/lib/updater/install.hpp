#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::updater {

// On Linux an update package is the new executable itself: one file, signed as it is, that
// takes the place of the running program. The running process keeps its old image until
// it restarts.

// The program this process was started from and its arguments. Read it at start-up: once
// an update has replaced the file, /proc/self/exe names a deleted file.
struct ProcessImage {
  std::filesystem::path executable;
  std::vector<std::string> arguments;  // argv, argv[0] included
};
ProcessImage capture_process_image();

// Throws CommandError unless the current user may replace `executable` (the file and its
// folder writable); a system-wide install is left to the system's package manager.
void ensure_replaceable(const std::filesystem::path& executable);

// A private (0600) temporary file in the executable's folder, so that the final rename stays
// on one file system and is atomic. Removed on destruction unless it replaced the target.
class StagedPackage {
 public:
  explicit StagedPackage(const std::filesystem::path& executable);
  StagedPackage(const StagedPackage&) = delete;
  StagedPackage& operator=(const StagedPackage&) = delete;
  ~StagedPackage();

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  // Gives the staged bytes the executable's permission bits, flushes them and renames them
  // over the executable; on failure the executable is untouched and the staged file removed.
  void replace_target();

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Replaces this process with a fresh start of `image` (same path, same arguments). Returns
// only by throwing CommandError when the program cannot be started.
[[noreturn]] void restart_process(const ProcessImage& image);

}  // namespace velmora::updater
