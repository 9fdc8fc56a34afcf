// Starts a GUI program and watches the X server, from outside, for its first paint; optionally
// then measures the proportional memory of its whole process tree. The program needs no hook:
// the same observation applies to velmora-desk and to the bare baseline.
//
//   velmora_paint_probe [--settle-ms N] [--timeout-ms N] -- <program> [arguments...]
//
// First paint: the time from just before exec to the moment the program's first mapped
// top-level window (found by _NET_WM_PID, at least 400 x 300) shows anything but one flat
// colour, i.e. the page has drawn. Each damage report on the window triggers one read-back of
// its pixels, and the window is followed if the page resizes it.
//
// With --settle-ms it waits that long after the first paint, then samples the PSS and USS
// (/proc/<pid>/smaps_rollup) of the program and every process descending from it or sharing
// its process group (WebKit's web and network processes) three times, a second apart, and
// reports the sample with the median PSS. The program's process group is then terminated.
//
// Prints one line of key=value pairs on stdout, e.g.
//   first_paint_ms=812.4 pss_kb=190139 uss_kb=150112 processes=3 tree=WebKitNetworkPr:19649,...
// where tree gives the PSS of each process by name.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMinWidth = 400;
constexpr int kMinHeight = 300;
// More than a cursor or a stray border line; the page's heading alone covers thousands.
constexpr long kPaintedPixels = 200;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Options {
  int settle_ms = -1;
  int timeout_ms = 60000;
  std::vector<char*> command;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--settle-ms") == 0 && i + 1 < argc) {
      options.settle_ms = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--timeout-ms") == 0 && i + 1 < argc) {
      options.timeout_ms = std::atoi(argv[++i]);
    } else {
      return std::nullopt;
    }
  }
  for (++i; i < argc; ++i) options.command.push_back(argv[i]);
  if (options.command.empty()) return std::nullopt;
  options.command.push_back(nullptr);
  return options;
}

std::optional<long> window_pid(Display* display, Window window) {
  static Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success ||
      !data) {
    return std::nullopt;
  }
  long pid =
      count == 1 && format == 32 ? static_cast<long>(*reinterpret_cast<unsigned long*>(data)) : -1;
  XFree(data);
  return pid < 0 ? std::nullopt : std::optional<long>(pid);
}

// Reads a window's pixels back through shared memory: a full 1280 x 820 frame costs about a
// millisecond this way instead of several through the socket.
class FrameReader {
 public:
  FrameReader(Display* display, Window window, int width, int height)
      : display_(display), window_(window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    image_ = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr, &shm_,
                             width, height);
    shm_.shmid = shmget(IPC_PRIVATE, image_->bytes_per_line * image_->height, IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(display, &shm_);
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed once both sides detach
  }
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;
  ~FrameReader() {
    XShmDetach(display_, &shm_);
    XDestroyImage(image_);
    shmdt(shm_.shmaddr);
  }

  // Whether at least `enough` pixels differ from the top-left one: a window that is not yet
  // painted is one flat colour.
  bool has_painted(long enough) {
    if (!XShmGetImage(display_, window_, image_, 0, 0, AllPlanes)) return false;
    const unsigned long background = XGetPixel(image_, 0, 0);
    long differing = 0;
    for (int y = 0; y < image_->height && differing < enough; ++y) {
      if (image_->bits_per_pixel == 32) {
        // The common TrueColor layout: compare the colour bits of each 32-bit pixel directly.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(image_->data + y * image_->bytes_per_line);
        const std::uint32_t mask = image_->depth >= 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
        for (int x = 0; x < image_->width; ++x) differing += ((row[x] ^ background) & mask) != 0;
      } else {
        for (int x = 0; x < image_->width; ++x) differing += XGetPixel(image_, x, y) != background;
      }
    }
    return differing >= enough;
  }

 private:
  Display* display_;
  Window window_;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
};

// --- the process tree -------------------------------------------------------------------

struct ProcessInfo {
  long pid;
  long parent;
  long group;
  std::string name;
};

std::vector<ProcessInfo> all_processes() {
  std::vector<ProcessInfo> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp ...; comm may hold spaces and parentheses.
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    long parent, group;
    if (!(rest >> state >> parent >> group)) continue;
    processes.push_back({std::stol(name), parent, group, line.substr(open + 1, close - open - 1)});
  }
  return processes;
}

std::vector<ProcessInfo> process_tree(long root) {
  std::vector<ProcessInfo> processes = all_processes();
  std::set<long> members{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& process : processes) {
      bool belongs = members.contains(process.parent) || process.group == root;
      if (belongs && members.insert(process.pid).second) grew = true;
    }
  }
  std::vector<ProcessInfo> tree;
  for (const auto& process : processes) {
    if (members.contains(process.pid)) tree.push_back(process);
  }
  return tree;
}

struct Footprint {
  long pss_kb = 0;  // private pages plus a share of every shared page
  long uss_kb = 0;  // private pages only: unaffected by whatever else maps the same libraries
};

Footprint footprint(long pid) {
  Footprint result;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    auto value = [&](const char* key) {
      size_t length = std::strlen(key);
      return line.compare(0, length, key) == 0 ? std::atol(line.c_str() + length) : 0;
    };
    result.pss_kb += value("Pss:");
    result.uss_kb += value("Private_Clean:") + value("Private_Dirty:");
  }
  return result;
}

struct MemorySample {
  long pss_kb = 0;
  long uss_kb = 0;
  size_t processes = 0;
  std::map<std::string, long> pss_by_name;
};

MemorySample sample_memory(long root) {
  MemorySample sample;
  for (const auto& process : process_tree(root)) {
    ++sample.processes;
    Footprint process_footprint = footprint(process.pid);
    sample.pss_kb += process_footprint.pss_kb;
    sample.uss_kb += process_footprint.uss_kb;
    sample.pss_by_name[process.name] += process_footprint.pss_kb;
  }
  return sample;
}

void end_process_group(pid_t child) {
  kill(-child, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    waitpid(child, nullptr, WNOHANG);
    bool any = false;
    for (const auto& process : all_processes()) any = any || process.group == child;
    if (!any) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// --- watching for the first paint -------------------------------------------------------

// The window being watched and a reader matching its current size.
struct Watch {
  Display* display = nullptr;
  Window window = 0;
  Damage damage = 0;
  std::unique_ptr<FrameReader> frames;
  int width = 0;
  int height = 0;

  // Reading back an unviewable window, or more than the window holds, is an X error: check
  // its state first and follow any change of size.
  bool has_painted() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
      return false;
    }
    if (!frames || attributes.width != width || attributes.height != height) {
      width = attributes.width;
      height = attributes.height;
      frames = std::make_unique<FrameReader>(display, window, width, height);
    }
    return frames->has_painted(kPaintedPixels);
  }
};

bool adopt_if_ours(Display* display, Window window, pid_t child, Watch& watch) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.override_redirect ||
      attributes.width < kMinWidth || attributes.height < kMinHeight) {
    return false;
  }
  if (window_pid(display, window) != std::optional<long>(child)) return false;
  watch.display = display;
  watch.window = window;
  watch.damage = XDamageCreate(display, window, XDamageReportNonEmpty);
  return true;
}

int run(const Options& options) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "velmora_paint_probe: cannot open the display\n");
    return 2;
  }
  int damage_event, damage_error;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error) ||
      !XShmQueryExtension(display)) {
    std::fprintf(stderr, "velmora_paint_probe: the X server lacks DAMAGE or MIT-SHM\n");
    return 2;
  }
  // A window can vanish or move off screen between an event and our request about it (reading
  // back an unviewable window is a BadMatch): such a request simply finds nothing painted.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    // The program's own output goes to our stderr: stdout carries only our one line.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(options.command[0], options.command.data());
    std::perror("velmora_paint_probe: exec");
    _exit(127);
  }
  setpgid(child, child);

  Watch watch;
  std::optional<Clock::time_point> painted;
  const int connection = ConnectionNumber(display);
  while (!painted) {
    const double left = options.timeout_ms - ms_between(start, Clock::now());
    if (left <= 0) break;
    if (waitpid(child, nullptr, WNOHANG) == child) {
      std::fprintf(stderr, "velmora_paint_probe: the program exited before painting\n");
      return 1;
    }
    if (!XPending(display)) {
      pollfd wait{connection, POLLIN, 0};
      poll(&wait, 1, static_cast<int>(std::min(left, 100.0)));
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    bool check = false;
    if (event.type == MapNotify && !watch.window) {
      check = adopt_if_ours(display, event.xmap.window, child, watch);
    } else if (event.type == damage_event + XDamageNotify && watch.window &&
               reinterpret_cast<XDamageNotifyEvent*>(&event)->damage == watch.damage) {
      XDamageSubtract(display, watch.damage, None, None);
      check = true;
    }
    if (check && watch.has_painted()) painted = Clock::now();
  }

  int status = 0;
  if (!painted) {
    std::fprintf(stderr, "velmora_paint_probe: no paint within %d ms\n", options.timeout_ms);
    status = 1;
  } else {
    std::printf("first_paint_ms=%.1f", ms_between(start, *painted));
    if (options.settle_ms >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(options.settle_ms));
      std::vector<MemorySample> samples;
      for (int i = 0; i < 3; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
        samples.push_back(sample_memory(child));
      }
      std::sort(samples.begin(), samples.end(),
                [](const auto& a, const auto& b) { return a.pss_kb < b.pss_kb; });
      const MemorySample& median = samples[1];
      std::printf(" pss_kb=%ld uss_kb=%ld processes=%zu tree=", median.pss_kb, median.uss_kb,
                  median.processes);
      const char* separator = "";
      for (const auto& [name, kb] : median.pss_by_name) {
        std::string label = name;
        std::replace(label.begin(), label.end(), ' ', '_');
        std::printf("%s%s:%ld", separator, label.c_str(), kb);
        separator = ",";
      }
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  if (watch.damage) XDamageDestroy(display, watch.damage);
  watch.frames.reset();
  XCloseDisplay(display);
  end_process_group(child);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = parse_options(argc, argv);
  if (!options) {
    std::fprintf(
        stderr,
        "usage: velmora_paint_probe [--settle-ms N] [--timeout-ms N] -- <program> [args...]\n");
    return 2;
  }
  return run(*options);
}
