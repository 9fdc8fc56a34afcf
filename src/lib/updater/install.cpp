#include "updater/install.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "command_registry.hpp"

namespace velmora::updater {
namespace {

[[noreturn]] void fail_install(const std::string& what) {
  const int error = errno;
  throw CommandError("安装更新失败: " + what + ": " + std::strerror(error));
}

}  // namespace

ProcessImage capture_process_image() {
  ProcessImage image;
  std::error_code error;
  image.executable = std::filesystem::read_symlink("/proc/self/exe", error);
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    image.arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return image;
}

void ensure_replaceable(const std::filesystem::path& executable) {
  struct stat info {};
  if (executable.empty() || ::stat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw CommandError("无法自动安装更新: 找不到程序文件 " + executable.string());
  }
  const std::filesystem::path folder = executable.parent_path();
  if (::faccessat(AT_FDCWD, executable.c_str(), W_OK, AT_EACCESS) != 0 ||
      ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    throw CommandError("无法自动安装更新: 当前用户无权修改程序文件 " + executable.string() +
                       "，请通过系统的软件包管理器更新澜刻");
  }
}

StagedPackage::StagedPackage(const std::filesystem::path& executable) : target_(executable) {
  std::string pattern =
      (executable.parent_path() / ("." + executable.filename().string() + ".update-XXXXXX"))
          .string();
  // mkostemp creates the file 0600: nobody else can read or swap the bytes we verify.
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) fail_install("无法创建临时文件");
  path_ = pattern;
}

StagedPackage::~StagedPackage() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(path_.c_str());
}

void StagedPackage::replace_target() {
  struct stat target {};
  if (::stat(target_.c_str(), &target) != 0) fail_install("无法读取程序文件");
  // The same permission bits as the program it replaces (normally 0755), never set-id bits.
  if (::fchmod(fd_, target.st_mode & 0777) != 0) fail_install("无法设置文件权限");
  if (::fsync(fd_) != 0) fail_install("无法写入磁盘");
  if (::rename(path_.c_str(), target_.c_str()) != 0) fail_install("无法替换程序文件");
  committed_ = true;
  // The rename is durable only once the folder's entry is on disk too.
  int folder = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void restart_process(const ProcessImage& image) {
  if (image.executable.empty()) throw CommandError("重新启动失败: 无法确定程序文件的位置");
  std::vector<std::string> arguments = image.arguments;
  if (arguments.empty()) arguments.push_back(image.executable.string());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Descriptors the toolkit left inheritable must not leak into the new process. Marking
  // them close-on-exec (rather than closing) keeps this process sound if exec fails.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(image.executable.c_str(), argv.data());
  const int error = errno;
  throw CommandError(std::string("重新启动失败: ") + std::strerror(error));
}

}  // namespace velmora::updater
