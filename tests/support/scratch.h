// Scratch folders for tests: one folder per test process under the system's
// temporary folder, named by the process (other checkouts run the same tests
// on this machine at once) and removed with everything in it when the
// process ends, so that a run of the suite leaves the temporary folder as it
// found it.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// The process's folder; made on first use.
const std::filesystem::path& ScratchRoot();

// A fresh, empty folder `name` of the running test (removed first if an
// earlier run left one).
std::filesystem::path Scratch(const std::string& name);

// Makes everything below `dir` writable by its owner again, so that a test
// that took the permission away can still have it removed.
void MakeRemovable(const std::filesystem::path& dir);

}  // namespace test_support
