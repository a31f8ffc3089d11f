// `quendar softkeys set` on the registry benchmark's file (about 5.9 MB), as a
// whole process from spawn to exit, against reading that file and writing it
// once durably (temporary file, flush, rename, folder flush) in this process.
// Both are measured in the same run; prints the medians and their ratio.
//
//   bench_cli [RUNS]   (default 15 runs of each)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generated_registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

// One `softkeys set` run; false when it did not end with status 0.
bool RunSet(const fs::path& file, int run) {
  // Both values differ from what the file holds in every run, so that each
  // run stores both for real, as a user's remap does.
  const std::string label = "--label=Run " + std::to_string(run);
  const std::string target = "--target=\\Windows\\" + std::string(run % 2 ? "calc" : "notes") + ".exe";
  const std::string registry = "--registry=" + file.string();
  const char* argv[] = {"quendar", "softkeys", "set", "left", label.c_str(), target.c_str(), registry.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int failed = posix_spawn(&pid, QUENDAR_EXE, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  char pattern[] = "/tmp/quendar-bench-cli-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  const fs::path file = dir / "registry.reg";
  const fs::path copy = dir / "copy.reg";
  std::ofstream(file, std::ios::binary) << bench::GenerateRegistry();
  std::printf("registry file: %.2f MB, %d runs of each\n", static_cast<double>(fs::file_size(file)) / 1e6, runs);

  std::vector<double> floor, set;
  for (int run = 0; run < runs; ++run) {
    // Alternated, so that the disk's and the cache's moods fall on both alike.
    Clock::time_point start = Clock::now();
    WriteOnce(copy, ReadAll(file));
    floor.push_back(Seconds(start));

    start = Clock::now();
    if (!RunSet(file, run)) {
      std::fprintf(stderr, "bench_cli: softkeys set failed\n");
      fs::remove_all(dir);
      return 1;
    }
    set.push_back(Seconds(start));
  }
  const double f = Median(floor), s = Median(set);
  std::printf("read and write the file once:   %8.2f ms (median)\n", f * 1e3);
  std::printf("quendar softkeys set (process): %8.2f ms (median)\n", s * 1e3);
  std::printf("ratio: %.2f x\n", s / f);
  fs::remove_all(dir);
  return 0;
}
