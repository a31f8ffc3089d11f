// The command line against what its files cost, each measured in this run:
//
//   - `softkeys set` on the registry benchmark's file (about 5.9 MB), as a
//     whole process from spawn to exit, against reading that file and writing
//     it once durably (temporary file, flush, rename, folder flush) in this
//     process; `softkeys show` against reading the file once;
//   - the same two against a second floor: that file work done by a minimal
//     process of its own (file_floor, C and libc only), timed as the command
//     is, since a command is a process and its start is no part of the file
//     work the first floor measures;
//   - the same `set` ratio on 50 MB (and, with --big, 200 MB) made of copies
//     of that file, with the process's peak memory against twice the file's
//     size plus 30 MB;
//   - a batch: `softkeys set` on 1,000 copies of a default image's registry
//     with --jobs at the cores this process may use and with --jobs 1,
//     against one file's process time x 1,000 / cores (and x 1,000), and
//     against the same durable writes by file_floor processes as many at once;
//   - peak memory is taken by a run started from file_floor, since a child's
//     ru_maxrss starts at its parent's peak (this process's files).
//
//   bench_cli [RUNS] [--big]   (default 9 runs of each; QUENDAR_BENCH_BIG=1
//                               is --big)
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "generated_registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The commands read every line of the file at once (QUENDAR_READ_WHOLE=1)
// rather than lazily.
bool g_readWhole = false;

constexpr double kMB = 1e6;

std::string ReadAll(const fs::path& file) {
  int fd = open(file.c_str(), O_RDONLY);
  std::string bytes(fs::file_size(file), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return bytes;
}

void WriteOnce(const fs::path& file, const std::string& bytes) {
  const fs::path temp = file.string() + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  fsync(fd);
  close(fd);
  rename(temp.c_str(), file.c_str());
  int dir = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  fsync(dir);
  close(dir);
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Process {
  bool ok = false;  // ended with status 0
  double seconds = 0;
};

// Runs the executable on `args`, its output thrown away, and times it from
// spawn to exit.
Process Run(const std::vector<std::string>& args, const char* exe = QUENDAR_EXE) {
  std::vector<char*> argv = {const_cast<char*>("quendar")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  Process p;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  static char whole[] = "QUENDAR_READ_WHOLE=1";
  if (g_readWhole) env.push_back(whole);
  env.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, exe, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return p;
  int status = 0;
  waitpid(pid, &status, 0);
  p.seconds = Seconds(start);
  p.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return p;
}

// The executable's peak memory on `args` (ru_maxrss), in MB, or a negative
// number when it failed. Taken through file_floor: a child's ru_maxrss starts
// at its parent's peak, and this process's is that of the files it made.
double PeakMB(const std::vector<std::string>& args) {
  std::string line = std::string(g_readWhole ? "QUENDAR_READ_WHOLE=1 " : "") + FILE_FLOOR_EXE + " peak " + QUENDAR_EXE;
  for (const std::string& a : args) {
    line += " '";
    for (char c : a) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += "'";
  }
  FILE* out = popen(line.c_str(), "r");
  if (out == nullptr) return -1;
  long kb = -1;
  if (std::fscanf(out, "%ld", &kb) != 1) kb = -1;
  if (pclose(out) != 0) return -1;
  return kb < 0 ? -1 : static_cast<double>(kb) * 1024 / kMB;
}

// Both values differ from what the file holds in every run, so that each run
// stores both for real, as a user's remap does.
std::vector<std::string> SetArgs(int run) {
  return {"softkeys", "set", "left", "--label=Run " + std::to_string(run),
          "--target=\\Windows\\" + std::string(run % 2 ? "calc" : "notes") + ".exe"};
}

[[noreturn]] void Fail(const fs::path& dir, const std::string& what) {
  std::fprintf(stderr, "bench_cli: %s failed\n", what.c_str());
  fs::remove_all(dir);
  std::exit(1);
}

struct SetResult {
  double floor = 0, floorProcess = 0, set = 0, peakMB = 0;
};

// `softkeys set` on `file` against reading and writing it once, alternated so
// that the disk's and the cache's moods fall on both alike.
SetResult MeasureSet(const fs::path& dir, const fs::path& file, int runs) {
  const fs::path copy = dir / "copy.reg";
  std::vector<double> floor, floorProcess, set;
  double peak = 0;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    WriteOnce(copy, ReadAll(file));
    floor.push_back(Seconds(start));
    const Process f = Run({"copy", file.string(), copy.string()}, FILE_FLOOR_EXE);
    if (!f.ok) Fail(dir, "file_floor copy");
    floorProcess.push_back(f.seconds);
    std::vector<std::string> args = SetArgs(run);
    args.push_back("--registry=" + file.string());
    const Process p = Run(args);
    if (!p.ok) Fail(dir, "softkeys set on " + file.string());
    set.push_back(p.seconds);
  }
  // Once more for its memory, with values the file does not hold yet.
  std::vector<std::string> args = SetArgs(runs);
  args.push_back("--registry=" + file.string());
  peak = PeakMB(args);
  if (peak < 0) Fail(dir, "softkeys set on " + file.string() + " for its peak memory");
  fs::remove(copy);
  return {Median(floor), Median(floorProcess), Median(set), peak};
}

// The registry benchmark's file again and again, each copy's keys under a
// root key of its own, up to `bytes`.
std::string Grown(const std::string& one, size_t bytes) {
  // UTF-16LE: the header up to its blank line, then the sections, which all
  // begin with the same key.
  std::u16string text(one.size() / 2, u'\0');
  std::memcpy(text.data(), one.data(), text.size() * 2);
  const size_t body = text.find(u"\r\n\r\n") + 4;
  const std::u16string root = u"[HKEY_LOCAL_MACHINE\\Software";
  const std::u16string sections = text.substr(body);
  std::u16string out = text;
  for (int copy = 1; out.size() * 2 < bytes; ++copy) {
    const std::string suffix = " Copy " + std::to_string(copy);
    const std::u16string renamed = root + std::u16string(suffix.begin(), suffix.end());
    for (size_t at = 0, next; at < sections.size(); at = next) {
      next = sections.find(root, at + root.size());
      if (next == std::u16string::npos) next = sections.size();
      out += renamed;
      out.append(sections, at + root.size(), next - at - root.size());
    }
  }
  std::string bytesOut(out.size() * 2, '\0');
  std::memcpy(bytesOut.data(), out.data(), bytesOut.size());
  return bytesOut;
}

// The registry benchmark's file with sections of a thousand small values each
// added, up to `bytes`: a file of many small values.
std::string ManySmallValues(const std::string& one, size_t bytes) {
  std::u16string out(one.size() / 2, u'\0');
  std::memcpy(out.data(), one.data(), out.size() * 2);
  char line[64];
  for (int section = 0; out.size() * 2 < bytes; ++section) {
    std::snprintf(line, sizeof line, "\r\n[HKEY_LOCAL_MACHINE\\Software\\Small %d]\r\n", section);
    out.append(line, line + std::strlen(line));
    for (int value = 0; value < 1000; ++value) {
      std::snprintf(line, sizeof line, "\"v%03d\"=dword:%08x\r\n", value, section * 1000 + value);
      out.append(line, line + std::strlen(line));
    }
  }
  std::string bytesOut(out.size() * 2, '\0');
  std::memcpy(bytesOut.data(), out.data(), bytesOut.size());
  return bytesOut;
}

// The same command read lazily and read whole.
struct Both {
  double lazy = 0, whole = 0, lazyPeak = 0, wholePeak = 0;
};

Both CompareReadings(const fs::path& dir, const fs::path& file, int runs, bool set) {
  std::vector<double> lazy, whole;
  for (int run = 0; run < runs; ++run) {
    for (const bool readWhole : {false, true}) {
      g_readWhole = readWhole;
      std::vector<std::string> args = set ? SetArgs(200 + 2 * run + readWhole) : std::vector<std::string>{"softkeys", "show"};
      args.push_back("--registry=" + file.string());
      const Process p = Run(args);
      if (!p.ok) Fail(dir, args[1] + (readWhole ? " read whole" : " read lazily"));
      (readWhole ? whole : lazy).push_back(p.seconds);
    }
  }
  Both b{Median(lazy), Median(whole), 0, 0};
  for (const bool readWhole : {false, true}) {
    g_readWhole = readWhole;
    std::vector<std::string> args = set ? SetArgs(300 + readWhole) : std::vector<std::string>{"softkeys", "show"};
    args.push_back("--registry=" + file.string());
    (readWhole ? b.wholePeak : b.lazyPeak) = PeakMB(args);
  }
  g_readWhole = false;
  return b;
}

void PrintBoth(const char* what, const char* file, const Both& b) {
  std::printf("  %-14s %-26s lazily %8.2f ms (peak %6.1f MB)   whole %8.2f ms (peak %6.1f MB)   lazy/whole %.2fx\n",
              what, file, b.lazy * 1e3, b.lazyPeak, b.whole * 1e3, b.wholePeak, b.lazy / b.whole);
}

void PrintSet(const char* name, double sizeMB, const SetResult& r, double baseRatio) {
  const double limit = 2 * sizeMB + 30;
  std::printf("  %-8s read+write once %8.2f ms   set %9.2f ms   ratio %6.2fx", name, r.floor * 1e3, r.set * 1e3,
              r.set / r.floor);
  if (baseRatio > 0) std::printf(" (%.2f of 5.9 MB's)", (r.set / r.floor) / baseRatio);
  std::printf("   peak %7.1f MB (limit %.1f MB: %s)\n", r.peakMB, limit, r.peakMB <= limit ? "within" : "over");
}

struct Batch {
  double one = 0, sequential = 0, parallel = 0;
};

// `command` (given a run's number) on the first of `files` alone, then on all
// of them with --jobs at `cores` and with --jobs 1, alternated.
Batch MeasureBatch(const fs::path& dir, const std::vector<std::string>& files, unsigned cores, int runs,
                   const std::function<std::vector<std::string>(int)>& command) {
  std::vector<double> one, parallel, sequential;
  for (int run = 0; run < std::max(runs, 15); ++run) {
    std::vector<std::string> args = command(run);
    args.push_back(files.front());
    const Process p = Run(args);
    if (!p.ok) Fail(dir, args[0] + " " + args[1] + " on one device");
    one.push_back(p.seconds);
  }
  for (int run = 0; run < std::min(runs, 3); ++run) {
    for (const unsigned jobs : {cores, 1u}) {
      std::vector<std::string> args = command(100 + 2 * run + (jobs == 1));
      args.insert(args.end(), files.begin(), files.end());
      args.push_back("--jobs=" + std::to_string(jobs));
      const Process p = Run(args);
      if (!p.ok) Fail(dir, args[0] + " " + args[1] + " on the batch with --jobs " + std::to_string(jobs));
      (jobs == 1 ? sequential : parallel).push_back(p.seconds);
    }
  }
  return {Median(one), Median(sequential), Median(parallel)};
}

// The batch's file work alone: each file read and written once durably in
// place (temporary file, flush, rename, folder flush) by a file_floor process
// of its own, `jobs` at once, as a batch's children are run.
double FloorBatch(const fs::path& dir, const std::vector<fs::path>& files, unsigned jobs) {
  const Clock::time_point start = Clock::now();
  size_t next = 0, running = 0;
  while (next < files.size() || running > 0) {
    while (running < jobs && next < files.size()) {
      const std::string f = files[next++].string();
      char* argv[] = {const_cast<char*>("file_floor"), const_cast<char*>("copy"), const_cast<char*>(f.c_str()),
                      const_cast<char*>(f.c_str()), nullptr};
      pid_t pid = 0;
      if (posix_spawn(&pid, FILE_FLOOR_EXE, nullptr, nullptr, argv, environ) != 0) Fail(dir, "file_floor copy");
      ++running;
    }
    int status = 0;
    if (wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(dir, "file_floor copy");
    --running;
  }
  return Seconds(start);
}

void PrintBatch(const char* what, const Batch& b, unsigned cores, int files, const char* target) {
  std::printf("  %s: one file (process) %.2f ms\n", what, b.one * 1e3);
  std::printf("    --jobs 1:   %9.2f ms   %.2fx one file x %d\n", b.sequential * 1e3, b.sequential / (b.one * files),
              files);
  std::printf("    --jobs %-3u %9.2f ms   %.2fx one file x %d / %u cores%s\n", cores, b.parallel * 1e3,
              b.parallel / (b.one * files / cores), files, cores, target);
}

unsigned Cores() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&cpus)));
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  const char* bigEnv = std::getenv("QUENDAR_BENCH_BIG");
  bool big = bigEnv != nullptr && std::strcmp(bigEnv, "1") == 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--big") == 0) big = true;
    else runs = std::max(1, std::atoi(argv[i]));
  }
  char pattern[] = "/tmp/quendar-bench-cli-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  const unsigned cores = Cores();

  // The 5.9 MB file: set and show.
  const std::string registry = bench::GenerateRegistry();
  const fs::path file = dir / "registry.reg";
  std::ofstream(file, std::ios::binary) << registry;
  const double sizeMB = static_cast<double>(fs::file_size(file)) / kMB;
  // Other work on the machine takes cores and disk flushes from both sides.
  std::string load;
  std::getline(std::ifstream("/proc/loadavg"), load);
  load = load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));  // the 1, 5 and 15 minutes
  std::printf("cores this process may use: %u; load average now: %s\n", cores, load.c_str());
  std::printf("registry benchmark's file: %.2f MB, %d runs of each, medians\n", sizeMB, runs);
  const SetResult base = MeasureSet(dir, file, runs);
  std::vector<double> readFloor, readProcess, show;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    const std::string bytes = ReadAll(file);
    readFloor.push_back(Seconds(start));
    const Process f = Run({"read", file.string()}, FILE_FLOOR_EXE);
    if (!f.ok) Fail(dir, "file_floor read");
    readProcess.push_back(f.seconds);
    const Process p = Run({"softkeys", "show", "--registry=" + file.string()});
    if (!p.ok || bytes.empty()) Fail(dir, "softkeys show");
    show.push_back(p.seconds);
  }
  const double baseRatio = base.set / base.floor;
  std::printf("  read and write the file once (fsync): %8.2f ms\n", base.floor * 1e3);
  std::printf("  quendar softkeys set (process):       %8.2f ms   ratio %.2fx (target at most 3x)\n", base.set * 1e3,
              baseRatio);
  std::printf("  read the file once:                   %8.2f ms\n", Median(readFloor) * 1e3);
  std::printf("  quendar softkeys show (process):      %8.2f ms   ratio %.2fx (target at most 2x)\n",
              Median(show) * 1e3, Median(show) / Median(readFloor));
  std::printf("against the same file work in a minimal process of its own (file_floor):\n");
  std::printf("  read and write the file once (fsync): %8.2f ms   set %.2fx\n", base.floorProcess * 1e3,
              base.set / base.floorProcess);
  std::printf("  read the file once:                   %8.2f ms   show %.2fx\n", Median(readProcess) * 1e3,
              Median(show) / Median(readProcess));

  // Growth: the set's ratio stays, its memory stays within the limit.
  std::printf("growth: softkeys set against reading and writing the same file once%s\n",
              big ? "" : " (200 MB with --big)");
  PrintSet("5.9 MB", sizeMB, base, 0);
  for (const size_t target : {size_t{50'000'000}, size_t{200'000'000}}) {
    if (target > 50'000'000 && !big) continue;
    const fs::path grown = dir / "grown.reg";
    std::ofstream(grown, std::ios::binary) << Grown(registry, target);
    const double mb = static_cast<double>(fs::file_size(grown)) / kMB;
    const SetResult r = MeasureSet(dir, grown, std::min(runs, 3));
    const std::string name = std::to_string(static_cast<int>(mb + 0.5)) + " MB";
    PrintSet(name.c_str(), mb, r, baseRatio);
    fs::remove(grown);
  }

  // Memory that follows the work: a set on 50 MB of many small values.
  const fs::path smallValues = dir / "small-values.reg";
  std::ofstream(smallValues, std::ios::binary) << ManySmallValues(registry, 50'000'000);
  const double smallMB = static_cast<double>(fs::file_size(smallValues)) / kMB;
  const SetResult smallSet = MeasureSet(dir, smallValues, std::min(runs, 3));
  std::printf("many small values: %.1f MB (sections of 1,000 dword values)\n", smallMB);
  std::printf("  read+write once %8.2f ms   set %9.2f ms   ratio %6.2fx   peak %7.1f MB (aim: file + 30 MB = %.1f MB: %s)\n",
              smallSet.floor * 1e3, smallSet.set * 1e3, smallSet.set / smallSet.floor, smallSet.peakMB, smallMB + 30,
              smallSet.peakMB <= smallMB + 30 ? "met" : "not met");

  // The lazy reading against reading every line at once.
  std::printf("lazy reading against reading every line at once (QUENDAR_READ_WHOLE=1), medians of %d\n", runs);
  PrintBoth("softkeys set", "registry benchmark's file", CompareReadings(dir, file, runs, true));
  PrintBoth("softkeys show", "registry benchmark's file", CompareReadings(dir, file, runs, false));
  PrintBoth("softkeys set", "many small values", CompareReadings(dir, smallValues, std::min(runs, 3), true));
  fs::remove(smallValues);

  // A batch of 1,000 devices.
  constexpr int kDevices = 1000;
  const fs::path image = dir / "image";
  if (!Run({"--new-image", image.string(), "--home-screen", "today"}).ok) Fail(dir, "--new-image");
  const fs::path devices = dir / "devices";
  fs::create_directories(devices);
  std::vector<std::string> batchFiles;
  std::vector<fs::path> devicePaths;
  for (int i = 0; i < kDevices; ++i) {
    const fs::path f = devices / ("device-" + std::to_string(i) + ".reg");
    fs::copy_file(image / "registry.reg", f);
    batchFiles.push_back("--registry=" + f.string());
    devicePaths.push_back(f);
  }
  std::printf("batch: %d copies of a default image's registry (%.1f KB), in one folder, medians\n", kDevices,
              static_cast<double>(fs::file_size(image / "registry.reg")) / 1e3);
  const Batch setBatch = MeasureBatch(dir, batchFiles, cores, runs, SetArgs);
  PrintBatch("softkeys set", setBatch, cores, kDevices, " (target at most 1.5x)");
  // What the disk allows: the same durable writes with no command around
  // them, as many at once; the flushes of one file system do not all run side
  // by side.
  std::vector<double> floorOne, floorMany;
  for (int run = 0; run < std::min(runs, 3); ++run) {
    floorMany.push_back(FloorBatch(dir, devicePaths, cores));
    floorOne.push_back(FloorBatch(dir, devicePaths, 1));
  }
  std::printf("    the same file work by file_floor processes: %u at once %.2f ms, one at a time %.2f ms\n", cores,
              Median(floorMany) * 1e3, Median(floorOne) * 1e3);
  std::printf("    --jobs %-3u %9.2f ms   %.2fx the file work %u at once\n", cores, setBatch.parallel * 1e3,
              setBatch.parallel / Median(floorMany), cores);
  // Without a durable save: what the batch costs beside the store's.
  const Batch showBatch = MeasureBatch(dir, batchFiles, cores, runs,
                                  [](int) { return std::vector<std::string>{"softkeys", "show"}; });
  PrintBatch("softkeys show", showBatch, cores, kDevices, "");

  // What a command's start costs: show on one of those small files, with the
  // C++ runtime linked into the command line and with the shared one (the
  // device's executable runs the same command line), against file_floor.
  std::vector<double> startFloor, startLinked, startShared;
  const std::string small = devicePaths.front().string();
  for (int run = 0; run < 30 * runs; ++run) {
    startFloor.push_back(Run({"read", small}, FILE_FLOOR_EXE).seconds);
    startLinked.push_back(Run({"softkeys", "show", small}).seconds);
    startShared.push_back(Run({"softkeys", "show", small}, QUENDAR_DEVICE_EXE).seconds);
  }
  std::printf("a command's start: softkeys show on one of them (process), medians of %d\n", 30 * runs);
  std::printf("  file_floor read:                        %6.3f ms\n", Median(startFloor) * 1e3);
  std::printf("  runtime linked in (quendar):            %6.3f ms   %.2fx\n", Median(startLinked) * 1e3,
              Median(startLinked) / Median(startFloor));
  std::printf("  shared runtime (quendar-device):        %6.3f ms   %.2fx\n", Median(startShared) * 1e3,
              Median(startShared) / Median(startFloor));
  fs::remove_all(dir);
  return 0;
}
