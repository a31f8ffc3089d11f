// What the command line leaves beside a bare exported registry file: a show
// reads and leaves the folder as it was; a set leaves its lock file and
// removes only what an interrupted write of its own would have left.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "run_support.h"

namespace cli_test {
namespace {

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FilesBeside, ShowLeavesTheFolderAsItWasAndSetRemovesOnlyItsOwnLeftovers) {
  const fs::path dir = Scratch("export");
  const fs::path file = dir / "a.reg";
  WriteReg(file,
           "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\112]\n@=\"Calendar\"\n\"Open\"=\"\\\\x.exe\"\n\n");
  std::ofstream(dir / ".a.reg.tmp-notes.txt") << "a user's notes\n";
  std::ofstream(dir / ".a.reg.tmp-0123456789ab") << "half a registry";
  const std::string before = Bytes(file);

  Result shown = Quendar({"softkeys", "show", "--registry", file.string()});
  EXPECT_EQ(shown.code, 0) << shown.err;
  EXPECT_EQ(Names(dir), (std::vector<std::string>{".a.reg.tmp-0123456789ab", ".a.reg.tmp-notes.txt", "a.reg"}));
  EXPECT_EQ(Bytes(file), before);

  Result set = Quendar({"softkeys", "set", "left", "--label", "Mine", "--target", "\\y.exe", "--registry", file.string()});
  EXPECT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(Names(dir), (std::vector<std::string>{".a.reg.tmp-notes.txt", "a.reg", "a.reg.lock"}));
}

}  // namespace
}  // namespace cli_test
