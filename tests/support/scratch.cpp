#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

void MakeRemovable(const fs::path& dir) {
  std::error_code ec;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
}

const fs::path& ScratchRoot() {
  struct Root {
    fs::path path = fs::temp_directory_path() / ("quendar-tests-" + std::to_string(::getpid()));
    Root() { fs::create_directories(path); }
    ~Root() {
      MakeRemovable(path);
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const Root root;
  return root.path;
}

fs::path Scratch(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
  std::string folder;
  for (char c : test) folder += c == '/' ? '-' : c;  // a parameterised test's name has slashes
  const fs::path dir = ScratchRoot() / folder / name;
  MakeRemovable(dir);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir;
}

}  // namespace test_support
