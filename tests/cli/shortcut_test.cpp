// shortcut list and add through the real executable, on a device image.
#include <gtest/gtest.h>

#include <fstream>

#include "run_support.h"

namespace cli_test {
namespace {

size_t Entries(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(Shortcut, ListFollowsTheDevicesFiles) {
  const fs::path image = NewImage(Scratch("image"), "today");
  Result r = Quendar({"shortcut", "list", "--image", image.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 15u) << r.out;
  EXPECT_EQ(lines.front(), "New SMS\ttmail.exe -service \"SMS\" -to \"\" -body \"\"");
  EXPECT_EQ(lines.back(), "Task Manager\ttaskmgr.exe");

  ASSERT_TRUE(fs::remove(image / "files" / "Windows" / "taskmgr.exe"));
  r = Quendar({"shortcut", "list", "--image", image.string()});
  lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 14u) << r.out;
  EXPECT_EQ(lines.back(), "Search\tshfind.exe ?ceshell.dll,-8213");
}

TEST(Shortcut, AddKeepsAnExistingFileUnlessToldToReplaceIt) {
  const fs::path image = NewImage(Scratch("image"), "today");
  const fs::path folder = image / "files" / "Windows" / "Start Menu" / "Programs";
  const fs::path file = folder / "Calendar [Week].lnk";
  const std::vector<std::string> add = {"shortcut", "add", "Calendar [Week]", "--image", image.string()};

  const size_t entries = Entries(folder);
  Result first = Quendar(add);
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, "Shortcut Added successfully\n");
  EXPECT_EQ(Bytes(file), "44#poutlook.exe calendar -vw ?outres.dll,-10002");

  std::ofstream(file, std::ios::binary) << "7#old.exe";
  Result again = Quendar(add);
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "\\Windows\\Start Menu\\Programs\\Calendar [Week].lnk: exists\n");
  EXPECT_EQ(Bytes(file), "7#old.exe");

  std::vector<std::string> replace = add;
  replace.push_back("--replace");
  Result replaced = Quendar(replace);
  EXPECT_EQ(replaced.code, 0) << replaced.err;
  EXPECT_EQ(replaced.out, "Shortcut Added successfully\n");
  EXPECT_EQ(Bytes(file), "44#poutlook.exe calendar -vw ?outres.dll,-10002");
  // Nothing left beside it from the replacement: the folder holds what it did
  // before, and the shortcut.
  EXPECT_EQ(Entries(folder), entries + 1);
}

TEST(Shortcut, AddIntoAnotherFolderAndItsRefusals) {
  const fs::path image = NewImage(Scratch("image"), "touchflo");
  // Device paths match without regard to case, as on the device.
  Result other = Quendar({"shortcut", "add", "New Note", "--folder", "\\my documents", "--image", image.string()});
  EXPECT_EQ(other.code, 0) << other.err;
  EXPECT_EQ(Bytes(image / "files" / "My Documents" / "New Note.lnk"), "12#notes.exe -n");
  // The device's root is a folder like any other.
  Result root = Quendar({"shortcut", "add", "New Note", "--folder", "\\", "--image", image.string()});
  EXPECT_EQ(root.code, 0) << root.err;
  EXPECT_EQ(Bytes(image / "files" / "New Note.lnk"), "12#notes.exe -n");

  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"New Fax"}, "quendar: no catalogue entry is named 'New Fax' (see 'quendar shortcut list')\n"},
      {{"new note"}, "quendar: no catalogue entry is named 'new note' (see 'quendar shortcut list')\n"},
      {{"New Note", "--folder", "\\Nowhere"}, "quendar: \\Nowhere: no such folder on the device\n"},
      {{"New Note", "--folder", "\\Windows\\calc.exe"}, "quendar: \\Windows\\calc.exe: no such folder on the device\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"shortcut", "add"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--image", image.string()});
    Result r = Quendar(args);
    EXPECT_EQ(r.code, 1) << c.args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(fs::exists(image / "files" / "Windows" / "Start Menu" / "Programs" / "New Fax.lnk"));
}

}  // namespace
}  // namespace cli_test
