// The image's file primitives: new files under random names that never open
// what is planted under a name they try, and folders made one element at a
// time that never pass through a link.
#include "image/host_files.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using host::image::CreateNewFile;

// Whatever is planted under the very name CreateNewFile tries first is
// neither opened, truncated, written through nor removed: the name is taken,
// so another is drawn.
TEST(NewFile, NeverOpensWhatIsPlantedUnderTheNameItTries) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& at, const fs::path& outside);
  } cases[] = {
      {"LinkToAFile", [](const fs::path& at, const fs::path& out) { fs::create_symlink(out, at); }},
      {"DanglingLink", [](const fs::path& at, const fs::path& out) { fs::create_symlink(out.string() + ".new", at); }},
      {"HardLink", [](const fs::path& at, const fs::path& out) { fs::create_hard_link(out, at); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch::Folder folder;
    const fs::path dir = folder.path() / "dir", outside = folder.path() / "precious.txt";
    fs::create_directory(dir);
    scratch::Write(outside, "precious");
    host::image::SeedNewFileNames(20240607);
    fs::path first;
    int fd = CreateNewFile(dir, ".x-", first);
    ASSERT_GE(fd, 0);
    ::close(fd);
    fs::remove(first);
    c.plant(first, outside);
    const auto planted = scratch::Snapshot(dir);

    host::image::SeedNewFileNames(20240607);  // the same name comes up first again
    fs::path made;
    fd = CreateNewFile(dir, ".x-", made);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_NE(made, first);
    EXPECT_EQ(scratch::Read(outside), "precious");
    EXPECT_FALSE(fs::exists(folder.path() / "precious.txt.new"));
    auto after = scratch::Snapshot(dir);
    EXPECT_EQ(after[made.filename().string()], "new");
    after.erase(made.filename().string());
    EXPECT_EQ(after, planted);
  }
}

TEST(NewFile, ItsNamesAndOnlyTheyHaveItsForm) {
  scratch::Folder folder;
  fs::path made;
  const int fd = CreateNewFile(folder.path(), ".shortcut-", made);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(host::image::IsNewFileName(made.filename().string(), ".shortcut-")) << made;
  for (const char* other : {".shortcut-", ".shortcut-abcdefghijk", ".shortcut-abcdefghijklm", ".shortcut-ABCDEFGHIJKL",
                            ".shortcut-abcdefghijk.", "x.shortcut-abcdefghijkl", ".shortcut-notes.txt12",
                            ".Shortcut-abcdefghijkl"}) {
    EXPECT_FALSE(host::image::IsNewFileName(other, ".shortcut-")) << other;
  }
  EXPECT_TRUE(host::image::IsNewFileName(".shortcut-0123456789az", ".shortcut-"));
}

// An element that should be a folder but is a link (to a folder outside or
// inside, or to nothing) or a file is refused, and nothing is made through it.
TEST(MakeFolders, NeverPassesThroughALinkInAFoldersPlace) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& at, const fs::path& base, const fs::path& outside);
  } cases[] = {
      {"LinkToAFolderOutside", [](const fs::path& at, const fs::path&, const fs::path& out) { fs::create_directory_symlink(out, at); }},
      {"RelativeLinkOutside", [](const fs::path& at, const fs::path&, const fs::path&) { fs::create_directory_symlink("../../outside", at); }},
      {"LinkToAFolderInside",
       [](const fs::path& at, const fs::path& base, const fs::path&) {
         fs::create_directory(base / "inner");
         fs::create_directory_symlink(base / "inner", at);
       }},
      {"DanglingLink", [](const fs::path& at, const fs::path&, const fs::path& out) { fs::create_symlink(out / "gone", at); }},
      {"File", [](const fs::path& at, const fs::path&, const fs::path&) { scratch::Write(at, "x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch::Folder folder;
    const fs::path base = folder.path() / "image" / "files", outside = folder.path() / "outside";
    fs::create_directories(base / "Windows");
    fs::create_directory(outside);
    c.plant(base / "Windows" / "Start Menu", base, outside);
    const auto before = scratch::Snapshot(folder.path());
    EXPECT_EQ(host::image::MakeFolders(base, "Windows/Start Menu/Programs"), ENOTDIR);
    EXPECT_EQ(scratch::Snapshot(folder.path()), before);
  }
  scratch::Folder folder;
  EXPECT_EQ(host::image::MakeFolders(folder.path(), "a/b/c"), 0);
  EXPECT_TRUE(fs::is_directory(folder.path() / "a/b/c"));
}

}  // namespace
