// Load, save and one write-through of a registry of about 5 MB in the editor's
// format, each printed as a ratio to a floor: reading the same file into memory
// and converting it from UTF-16. Then growth: one process mounting files of
// about 6, 50 and 200 MB and setting one value, its time per megabyte as a
// ratio to the smallest file's, and its peak memory (ru_maxrss) against twice
// the file's size plus 30 MB (the peak is the process's own high-water mark,
// what its ru_maxrss would be). `--growth-sizes=6,50` picks other sizes;
// `--growth-sizes=` leaves growth out.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/utf.h"
#include "generated_registry.h"
#include "registry/host_registry.h"
#include "registry/reg_document.h"
#include "windows.h"

namespace {

namespace reg = host::registry;

std::filesystem::path g_dir;
std::filesystem::path g_file;

std::string ReadAll(const std::filesystem::path& file) {
  int fd = open(file.c_str(), O_RDONLY);
  std::string bytes(std::filesystem::file_size(file), '\0');
  size_t done = 0;
  while (done < bytes.size()) done += static_cast<size_t>(read(fd, bytes.data() + done, bytes.size() - done));
  close(fd);
  return bytes;
}

void BM_Floor(benchmark::State& state) {
  for (auto _ : state) {
    std::string bytes = ReadAll(g_file);
    std::u16string units((bytes.size() - 2) / 2, u'\0');
    std::memcpy(units.data(), bytes.data() + 2, units.size() * 2);
    std::string text = host::ToUtf8(units);
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_Load(benchmark::State& state) {
  std::string error;
  for (auto _ : state) {
    // Dropping the registry loaded before is not part of loading this one.
    state.PauseTiming();
    reg::Unmount();
    state.ResumeTiming();
    if (!reg::Mount(g_file, false, error)) state.SkipWithError(error.c_str());
  }
}

void BM_Save(benchmark::State& state) {
  reg::Document doc;
  std::string error;
  reg::Parse(ReadAll(g_file), "bench", doc, error);
  for (auto _ : state) {
    std::string bytes = reg::Serialize(doc);
    benchmark::DoNotOptimize(bytes.data());
  }
}

// What durability costs at the least: the file written once, flushed, renamed
// into place, its folder flushed.
// The least a durable save of `bytes` can do: a temporary file written and
// flushed, renamed over `to`, the folder flushed.
void WriteDurably(const std::string& bytes, const std::filesystem::path& to) {
  const std::filesystem::path temp = g_dir / "copy.tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  size_t done = 0;
  while (done < bytes.size()) done += static_cast<size_t>(write(fd, bytes.data() + done, bytes.size() - done));
  fsync(fd);
  close(fd);
  rename(temp.c_str(), to.c_str());
  int dir = open(g_dir.c_str(), O_RDONLY | O_DIRECTORY);
  fsync(dir);
  close(dir);
}

void BM_WriteFileOnce(benchmark::State& state) {
  std::string bytes = ReadAll(g_file);
  std::filesystem::path copy = g_dir / "copy.reg";
  for (auto _ : state) {
    WriteDurably(bytes, copy);
  }
}

void BM_WriteThrough(benchmark::State& state) {
  std::string error;
  reg::Mount(g_file, false, error);
  HKEY key = nullptr;
  RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor 50\\Application 50", 0, 0, &key);
  DWORD value = 0;
  for (auto _ : state) {
    ++value;
    if (RegSetValueExW(key, u"Flags", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) != ERROR_SUCCESS) {
      state.SkipWithError("write failed");
    }
  }
  RegCloseKey(key);
}

// What a command's registry work costs against the least it could: reading the
// file and writing it once durably.
void BM_ReadAndWriteOnce(benchmark::State& state) {
  std::filesystem::path copy = g_dir / "copy.reg";
  for (auto _ : state) {
    std::string bytes = ReadAll(g_file);
    WriteDurably(bytes, copy);
  }
}

// A `softkeys set` as the store sees it: mount the file, then a label, a
// target and a companion written, as one change (grouped) or each call stored
// on its own (alone).
void SetCommand(benchmark::State& state, bool grouped) {
  std::string error;
  DWORD round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    reg::Unmount();
    state.ResumeTiming();
    if (!reg::Mount(g_file, false, error)) state.SkipWithError(error.c_str());
    ++round;
    if (grouped) reg::BeginChange();
    HKEY key = nullptr;
    bool ok = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor 50\\Application 50", 0, 0, &key) == 0;
    for (const char16_t* name : {u"Label", u"Target", u"Companion"}) {
      std::u16string text = host::ToUtf16("value " + std::to_string(round));
      ok = ok && RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * 2)) == 0;
    }
    RegCloseKey(key);
    if (grouped && reg::EndChange() != ERROR_SUCCESS) ok = false;
    if (!ok) state.SkipWithError("write failed");
  }
}
void BM_SetCommandGrouped(benchmark::State& state) { SetCommand(state, true); }
void BM_SetCommandAlone(benchmark::State& state) { SetCommand(state, false); }

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFileOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteThrough)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndWriteOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetCommandGrouped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetCommandAlone)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration so the ratios can be printed after.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0) seconds[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

// The peak resident memory of this process in bytes (VmHWM). A child's
// ru_maxrss would also count what it inherited from this benchmark before its
// exec, so the child reads its own.
double PeakBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
  }
  return 0;
}

// The child's part of the growth measure: mount, set one value, report the
// time and its peak memory through a pipe.
int SetOnce(const char* file, int out) {
  auto start = std::chrono::steady_clock::now();
  std::string error;
  if (!reg::Mount(file, false, error)) return 1;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor 50\\Application 50", 0, 0, &key) != ERROR_SUCCESS) return 1;
  DWORD value = static_cast<DWORD>(getpid());
  if (RegSetValueExW(key, u"Flags", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) != ERROR_SUCCESS) return 1;
  double report[2] = {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                      PeakBytes()};
  return write(out, report, sizeof report) == sizeof report ? 0 : 1;
}

struct Growth {
  double megabytes;
  double ms;
  double peakMegabytes;
  bool locked;  // the lock file was there: no reload of what was just read
};

bool SetInChild(const std::filesystem::path& file, Growth& result) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execl("/proc/self/exe", "bench_registry", "--set-once", file.c_str(), fd.c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  double report[2] = {0, 0};
  bool ok = read(fds[0], report, sizeof report) == sizeof report;
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  result.ms = report[0];
  result.peakMegabytes = report[1] / 1e6;
  return ok;
}

// The first set on a bare export, then one on the same file with its lock file.
bool MeasureGrowth(int megabytes, std::vector<Growth>& runs) {
  // About 59 kB a vendor.
  int vendors = std::max(1, static_cast<int>(megabytes * 1e6 / 59200 + 0.5));
  std::filesystem::path file = g_dir / ("growth-" + std::to_string(megabytes) + ".reg");
  {
    std::ofstream out(file, std::ios::binary);
    out << bench::GenerateRegistry(vendors);
  }
  sync();  // the file's own write-back is not the set's
  Growth g;
  g.megabytes = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  for (bool locked : {false, true}) {
    g.locked = locked;
    if (!SetInChild(file, g)) return false;
    runs.push_back(g);
  }
  std::filesystem::remove(file);
  std::filesystem::remove(file.string() + ".lock");
  return true;
}

void ReportGrowth(const std::vector<int>& sizes) {
  std::vector<Growth> runs;
  for (int megabytes : sizes) {
    if (!MeasureGrowth(megabytes, runs)) {
      std::printf("growth: the set on %d MB failed\n", megabytes);
      return;
    }
  }
  if (runs.empty()) return;
  std::printf("\ngrowth: one process mounts the file and sets one value (ms/MB as a ratio to the first file's)\n");
  for (const Growth& g : runs) {
    const Growth& first = runs[g.locked ? 1 : 0];
    double limit = 2 * g.megabytes + 30;
    std::printf("  %7.1f MB, %-14s %8.1f ms, %5.2f ms/MB = %4.2f x; peak %7.1f MB = %4.2f x the file, "
                "%4.2f x the limit (2 x file + 30 MB = %.1f MB)\n",
                g.megabytes, g.locked ? "lock file:" : "bare export:", g.ms, g.ms / g.megabytes,
                g.ms / g.megabytes / (first.ms / first.megabytes), g.peakMegabytes, g.peakMegabytes / g.megabytes,
                g.peakMegabytes / limit, limit);
  }
}

std::vector<int> GrowthSizes(int& argc, char** argv) {
  std::vector<int> sizes = {6, 50, 200};
  const std::string flag = "--growth-sizes=";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind(flag, 0) != 0) continue;
    sizes.clear();
    std::string list = arg.substr(flag.size());
    for (size_t at = 0; at < list.size();) {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      sizes.push_back(std::stoi(list.substr(at, comma - at)));
      at = comma + 1;
    }
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--set-once") return SetOnce(argv[2], std::stoi(argv[3]));
  std::vector<int> growthSizes = GrowthSizes(argc, argv);
  char pattern[] = "/tmp/quendar-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  g_dir = pattern;
  g_file = g_dir / "registry.reg";
  {
    std::ofstream out(g_file, std::ios::binary);
    out << bench::GenerateRegistry();
  }
  std::printf("registry file: %.2f MB\n", static_cast<double>(std::filesystem::file_size(g_file)) / 1e6);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reg::Unmount();

  double floor = reporter.seconds["BM_Floor"];
  if (floor > 0) {
    std::printf("\nratios to the floor (read the file and convert it from UTF-16, %.2f ms):\n", floor * 1e3);
    for (const char* name : {"BM_Load", "BM_Save", "BM_WriteFileOnce", "BM_WriteThrough"}) {
      if (reporter.seconds.count(name)) std::printf("  %-18s %6.2f x\n", name, reporter.seconds[name] / floor);
    }
    double once = reporter.seconds["BM_WriteFileOnce"];
    if (once > 0 && reporter.seconds.count("BM_WriteThrough")) {
      std::printf("  write-through / writing the file once: %.2f x\n", reporter.seconds["BM_WriteThrough"] / once);
    }
    double both = reporter.seconds["BM_ReadAndWriteOnce"];
    if (both > 0) {
      std::printf("\nratios to reading the file and writing it once durably (%.2f ms):\n", both * 1e3);
      for (const char* name : {"BM_SetCommandGrouped", "BM_SetCommandAlone"}) {
        if (reporter.seconds.count(name)) std::printf("  %-20s %6.2f x\n", name, reporter.seconds[name] / both);
      }
    }
  }
  ReportGrowth(growthSizes);
  benchmark::Shutdown();
  std::filesystem::remove_all(g_dir);
  return 0;
}
