// A scratch folder per test, and a snapshot of a folder's every file, to
// prove what a failing call left untouched.
#pragma once

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scratch {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() {
    path_ = test_support::Scratch("folder-" + std::to_string(counter_++));
  }
  ~Folder() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  static inline int counter_ = 0;
};

inline std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry below dir: relative path -> contents ("<dir>" for folders,
// "<link>target" for links).
inline std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string key = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) out[key] = "<link>" + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) out[key] = "<dir>";
    else out[key] = Read(it->path());
  }
  return out;
}

}  // namespace scratch

namespace scratch {

// A FIFO where a file should be. A reader that opens it would wait for a
// writer forever; ReleaseFifo lets such a reader go (it reads end of file), so
// a test of code that hangs fails instead of hanging too.
inline void MakeFifo(const fs::path& path) { EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; }
inline void ReleaseFifo(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
}

// Runs call on its own thread; true when it returned within the deadline. When
// it did not, `release` runs until the call has returned, so the test ends.
template <class Call, class Release>
bool ReturnsInTime(Call call, Release release, std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(deadline) == std::future_status::ready) return true;
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) release();
  return false;
}

}  // namespace scratch
