// Saving and loading a big sync document through the storage commands, exactly as the page
// reaches them, against the floor of putting the same bytes on disk durably.
//
//   velmora_bench_storage <document.json> [--dir <folder>] [--repeat N]
//
// The document is the page's JSON text (the heavy-document generator's output). A call goes the
// way the shell handles a page message: the message text handed to the command table, the
// reply serialised to text. The floor writes the bytes the save left in the data file
// to a temporary file, fsyncs it and renames it over another file of that size, in the same
// folder.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_identity.hpp"
#include "command_registry.hpp"
#include "storage/local_store.hpp"

namespace {

using velmora::CommandRegistry;
using velmora::CommandReply;
using velmora::Json;
using Clock = std::chrono::steady_clock;

constexpr const char* kUserId = "bench-user";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this thread: on a busy machine it moves far less than the wall clock does.
double cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One read into a buffer of the file's size: the floor of getting the bytes back.
std::string read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read " + path.string());
  std::string text(std::filesystem::file_size(path), '\0');
  size_t done = 0;
  while (done < text.size()) {
    ssize_t got = ::read(fd, text.data() + done, text.size() - done);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
    if (got > 0) done += static_cast<size_t>(got);
  }
  ::close(fd);
  if (done != text.size()) throw std::runtime_error("short read of " + path.string());
  return text;
}

// The page sends JSON.stringify({cmd, args}); the document text is already compact JSON.
std::string page_message(const char* command, const std::string& input_json) {
  return std::string(R"({"cmd":")") + command + R"(","args":{"input":)" + input_json + "}}";
}

// Wall-clock and CPU milliseconds of one step.
struct Span {
  double wall = 0;
  double cpu = 0;
};

class Stopwatch {
 public:
  Span lap() {
    Span span{ms_since(wall_), cpu_ms() - cpu_};
    wall_ = Clock::now();
    cpu_ = cpu_ms();
    return span;
  }

 private:
  Clock::time_point wall_ = Clock::now();
  double cpu_ = cpu_ms();
};

struct CallTimes {
  Span dispatch;  // the message text through the command table, as the shell hands it over
  Span reply;     // the result back to text
  Span total() const { return {dispatch.wall + reply.wall, dispatch.cpu + reply.cpu}; }
};

// Mirrors DesktopShell::handle_message for an application command, timed in its two parts.
CallTimes call_as_page(const CommandRegistry& commands, const std::string& text,
                       std::string& reply_text) {
  CallTimes times;
  Stopwatch watch;
  CommandReply reply;
  commands.dispatch_message(text, [&](CommandReply result) { reply = std::move(result); });
  times.dispatch = watch.lap();
  if (!reply.ok) throw std::runtime_error("command failed: " + reply.error);
  reply_text = reply.value.dump(-1, ' ', false, Json::error_handler_t::replace);
  times.reply = watch.lap();
  return times;
}

void fail_errno(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The least any durable replacement of the file costs: write, fsync, rename.
void write_floor(const std::filesystem::path& target, const std::string& bytes) {
  std::filesystem::path temp = target.parent_path() / ".floor.tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail_errno("open");
  for (size_t done = 0; done < bytes.size();) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno != EINTR) fail_errno("write");
    if (written > 0) done += static_cast<size_t>(written);
  }
  if (::fsync(fd) != 0) fail_errno("fsync");
  ::close(fd);
  if (::rename(temp.c_str(), target.c_str()) != 0) fail_errno("rename");
}

struct Options {
  std::filesystem::path document;
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  int repeat = 5;
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) {
      options.dir = argv[++i];
    } else if (arg == "--repeat" && i + 1 < argc) {
      options.repeat = std::max(1, std::atoi(argv[++i]));
    } else if (options.document.empty() && arg[0] != '-') {
      options.document = arg;
    } else {
      throw std::invalid_argument(
          "usage: velmora_bench_storage <document.json> [--dir D] [--repeat N]");
    }
  }
  if (options.document.empty()) {
    throw std::invalid_argument(
        "usage: velmora_bench_storage <document.json> [--dir D] [--repeat N]");
  }
  return options;
}

double median_of(const std::vector<CallTimes>& runs, Span (CallTimes::*part)() const,
                 double Span::*unit) {
  std::vector<double> values;
  for (const auto& run : runs) values.push_back((run.*part)().*unit);
  return median(values);
}

void print_call(const char* label, const std::vector<CallTimes>& runs) {
  auto cpu = [&](Span CallTimes::*member) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back((run.*member).cpu);
    return median(values);
  };
  std::printf(
      "%-28s %8.1f ms  (cpu %.1f ms: message through the command %.1f, reply to text %.1f)\n",
      label, median_of(runs, &CallTimes::total, &Span::wall),
      median_of(runs, &CallTimes::total, &Span::cpu), cpu(&CallTimes::dispatch),
      cpu(&CallTimes::reply));
}

int run(const Options& options) {
  std::string document = read_file(options.document);
  std::string folder_template = (options.dir / "velmora-bench-storage-XXXXXX").string();
  if (!::mkdtemp(folder_template.data())) fail_errno("mkdtemp");
  const std::filesystem::path root = folder_template;
  struct RemoveOnExit {
    const std::filesystem::path& folder;
    ~RemoveOnExit() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } remove_on_exit{root};
  const std::filesystem::path data_dir = root / velmora::kBundleIdentifier;

  velmora::LocalStore store([&] { return data_dir; });
  CommandRegistry commands;
  velmora::register_storage_commands(commands, store);

  const std::string user = std::string(R"({"userId":")") + kUserId + R"("})";
  const std::string save_text =
      page_message("storage_save_snapshot",
                   std::string(R"({"userId":")") + kUserId + R"(","data":)" + document + "}");
  const std::string load_text = page_message("storage_load_snapshot", user);
  const std::filesystem::path file = store.store_path(kUserId);
  // The floor replaces a file of its own beside the data file: replacing the data file itself
  // would make every save meet a file it did not write, which never happens in the app.
  const std::filesystem::path floor_target = file.parent_path() / "floor-target.json";

  std::string reply;
  CallTimes first_save = call_as_page(commands, save_text, reply);
  const std::string file_bytes = read_file(file);

  std::vector<CallTimes> saves, loads;
  std::vector<double> write_floor_wall, write_floor_wait, read_floors;
  for (int i = 0; i < options.repeat; ++i) {
    // Interleaved so that disk and cache drift hits both sides alike.
    saves.push_back(call_as_page(commands, save_text, reply));
    Stopwatch watch;
    write_floor(floor_target, file_bytes);
    Span floor = watch.lap();
    write_floor_wall.push_back(floor.wall);
    write_floor_wait.push_back(floor.wall - floor.cpu);

    loads.push_back(call_as_page(commands, load_text, reply));
    if (i == 0 && reply != document) {
      std::fprintf(stderr,
                   "note: the loaded document's text (%zu bytes) differs from the page's (%zu)\n",
                   reply.size(), document.size());
    }
    watch.lap();
    std::string bytes = read_file(file);
    read_floors.push_back(watch.lap().wall);
    if (bytes.size() != file_bytes.size()) throw std::runtime_error("floor read short");
  }

  const double save_ms = median_of(saves, &CallTimes::total, &Span::wall);
  const double save_cpu_ms = median_of(saves, &CallTimes::total, &Span::cpu);
  const double load_ms = median_of(loads, &CallTimes::total, &Span::wall);
  const double write_floor_ms = median(write_floor_wall);
  const double read_floor_ms = median(read_floors);

  std::ifstream loadavg("/proc/loadavg");
  std::string load = "?";
  loadavg >> load;
  std::printf(
      "document: %s, %.1f MB page text, %.1f MB data file; median of %d runs in %s; "
      "load average %s\n",
      options.document.c_str(), document.size() / 1e6, file_bytes.size() / 1e6, options.repeat,
      options.dir.c_str(), load.c_str());
  print_call("first save (no file yet)", {first_save});
  print_call("storage_save_snapshot", saves);
  std::printf("%-28s %8.1f ms\n", "floor: write+fsync+rename", write_floor_ms);
  print_call("storage_load_snapshot", loads);
  std::printf("%-28s %8.1f ms\n", "floor: read the file", read_floor_ms);
  std::printf("ratio save / floor: %.2fx wall clock (target <= 3x)\n", save_ms / write_floor_ms);
  // On a shared machine the CPU-bound command loses far more wall time to other processes than
  // the disk-bound floor does; its CPU time plus the floor's disk wait is what an idle machine
  // would show.
  std::printf("ratio save / floor: %.2fx from CPU time plus disk wait\n",
              (save_cpu_ms + median(write_floor_wait)) / write_floor_ms);
  std::printf("ratio load / read floor: %.2fx wall clock\n", load_ms / read_floor_ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parse_options(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmora_bench_storage: %s\n", error.what());
    return 1;
  }
}
