// A throw-away device image for the file-service tests: an empty file tree
// that a test fills, mounted for the test's life.
#pragma once

#include "image/host_image.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <unistd.h>

namespace testing_image {

namespace fs = std::filesystem;

class TestImage {
 public:
  TestImage() {
    dir_ = test_support::Scratch("files-" + std::to_string(counter_++));
    Mount();
  }
  ~TestImage() {
    Unmount();
    std::error_code error;
    fs::permissions(files_, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(dir_, error); !error && it != fs::recursive_directory_iterator(); it.increment(error))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(dir_, error);
  }

  // Host path of a device-relative path written with '/' ("Windows/calc.exe").
  fs::path Host(std::string_view relative) const { return files_ / fs::path(std::string(relative)); }
  const fs::path& root() const { return dir_; }

  void Folder(std::string_view relative) const { fs::create_directories(Host(relative)); }
  void File(std::string_view relative, std::string_view bytes = "x") const {
    fs::create_directories(Host(relative).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  std::string Read(std::string_view relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  void Mount();
  void Unmount();

  fs::path dir_;
  fs::path files_;
  static inline int counter_ = 0;
};

}  // namespace testing_image

namespace testing_image {
inline void TestImage::Mount() {
  host::image::Profile profile;
  profile.name = "test";
  profile.registry = "Windows Registry Editor Version 5.00\r\n\r\n";
  std::string error;
  if (!host::image::CreateImage(dir_, profile, host::image::DeviceInfo{}, error) ||
      !host::image::MountImage(dir_, error)) {
    ADD_FAILURE() << "test image: " << error;
  }
  files_ = host::image::FilesRoot();
  if (files_.empty()) files_ = dir_ / "files";
}
inline void TestImage::Unmount() { host::image::UnmountImage(); }
}  // namespace testing_image
