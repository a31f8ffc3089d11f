// Load, save and one write-through of a registry of about 5 MB in the editor's
// format, each printed as a ratio to a floor: reading the same file into memory
// and converting it from UTF-16.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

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
void BM_WriteFileOnce(benchmark::State& state) {
  std::string bytes = ReadAll(g_file);
  std::filesystem::path copy = g_dir / "copy.reg";
  for (auto _ : state) {
    std::filesystem::path temp = g_dir / "copy.tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t done = 0;
    while (done < bytes.size()) done += static_cast<size_t>(write(fd, bytes.data() + done, bytes.size() - done));
    fsync(fd);
    close(fd);
    rename(temp.c_str(), copy.c_str());
    int dir = open(g_dir.c_str(), O_RDONLY | O_DIRECTORY);
    fsync(dir);
    close(dir);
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
    std::filesystem::path temp = g_dir / "copy.tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t done = 0;
    while (done < bytes.size()) done += static_cast<size_t>(write(fd, bytes.data() + done, bytes.size() - done));
    fsync(fd);
    close(fd);
    rename(temp.c_str(), copy.c_str());
    int dir = open(g_dir.c_str(), O_RDONLY | O_DIRECTORY);
    fsync(dir);
    close(dir);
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

}  // namespace

int main(int argc, char** argv) {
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
  benchmark::Shutdown();
  std::filesystem::remove_all(g_dir);
  return 0;
}
