// `package install` against `package show`, each measured in this run:
//
//   - a provisioning document of just under 1 MB (the installer's limit) that
//     sets one string in each of 11,000 keys, installed into a fresh Today
//     image by `package install`, against `package show` reading and checking
//     the same file (the floor: the reading an install cannot do without);
//     the aim is at most 10x;
//   - the same for 2,000, 4,000 and 8,000 keys, and the time per key at each
//     size against the smallest's, which stays near 1 when the install grows
//     with the package rather than with its square.
//
//   bench_install [RUNS]   (default 5 runs of each; the median is taken)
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

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kLimit = 1u << 20;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the executable on `args`, its output thrown away; seconds from spawn
// to exit, negative when it did not end with status 0.
double Run(const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>("quendar")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, QUENDAR_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_install: %s\n", what.c_str());
  std::exit(1);
}

// `keys` keys below HKLM\Software\Bench, one string value each, padded so
// that the whole comes to `bytes` or just under.
std::string Document(int keys, size_t bytes) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wap-provisioningdoc version=\"1.0\">\n"
      "  <characteristic type=\"Registry\">\n    <characteristic type=\"HKLM\\Software\\Bench\">\n";
  const std::string tail = "    </characteristic>\n  </characteristic>\n</wap-provisioningdoc>\n";
  auto key = [](int n, size_t pad) {
    char name[16];
    std::snprintf(name, sizeof name, "K%05d", n);
    return std::string("<characteristic type=\"") + name + "\"><parm name=\"v\" value=\"" +
           std::string(pad, 'v') + "\" datatype=\"string\"/></characteristic>\n";
  };
  const size_t bare = head.size() + tail.size() + keys * key(0, 0).size();
  const size_t pad = bytes > bare ? (bytes - bare) / keys : 0;
  std::string doc = head;
  for (int n = 0; n < keys; ++n) doc += key(n, pad);
  return doc + tail;
}

struct Measured {
  double install, show;
  size_t bytes;
};

Measured Measure(const fs::path& dir, int keys, size_t bytes, int runs) {
  const fs::path package = dir / ("bench-" + std::to_string(keys) + ".xml");
  const std::string doc = Document(keys, bytes);
  if (doc.size() > kLimit) Fail("the document is over the limit");
  std::ofstream(package, std::ios::binary) << doc;
  std::vector<double> installs, shows;
  for (int run = 0; run < runs; ++run) {
    const fs::path image = dir / ("image-" + std::to_string(keys) + "-" + std::to_string(run));
    if (Run({"--new-image", image.string(), "--home-screen", "today"}) < 0) Fail("--new-image failed");
    const double show = Run({"package", "show", package.string()});
    const double install = Run({"package", "install", package.string(), "--image", image.string()});
    if (show < 0 || install < 0) Fail("package show or install failed on " + package.string());
    shows.push_back(show);
    installs.push_back(install);
    fs::remove_all(image);
  }
  return {Median(installs), Median(shows), doc.size()};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = fs::temp_directory_path() / ("bench-install-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("package install against package show of the same file (median of %d runs)\n", runs);
  std::printf("%8s %10s %10s %10s %8s %14s\n", "keys", "bytes", "show s", "install s", "ratio", "per key vs 2k");
  double firstPerKey = 0;
  for (const int keys : {2000, 4000, 8000, 11000}) {
    // The small ones at the big one's bytes per key, the big one just under 1 MB.
    const size_t bytes = keys == 11000 ? kLimit - 256 : (kLimit - 256) / 11000 * keys;
    const Measured m = Measure(dir, keys, bytes, runs);
    const double perKey = m.install / keys;
    if (firstPerKey == 0) firstPerKey = perKey;
    std::printf("%8d %10zu %10.3f %10.3f %7.1fx %13.2fx\n", keys, m.bytes, m.show, m.install, m.install / m.show,
                perKey / firstPerKey);
  }
  std::printf("aim: at 11,000 keys the install takes at most 10x the show\n");
  fs::remove_all(dir);
  return 0;
}
