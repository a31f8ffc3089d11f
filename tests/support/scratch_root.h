// The folder of one test process's scratch files under the system's
// temporary folder, named by process (other checkouts run the same tests on
// this machine at once) and removed, with everything in it, when the process
// ends, so that a run of the suite leaves the temporary folder as it was.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

inline const std::filesystem::path& ScratchRoot(const std::string& prefix) {
  namespace fs = std::filesystem;
  struct Root {
    fs::path path;
    ~Root() {
      std::error_code ec;
      // A test may leave a folder without write permission for its owner.
      for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
          fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(path, ec);
    }
  };
  static const Root root{fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))};
  return root.path;
}

}  // namespace test_support
