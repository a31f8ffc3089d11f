// The image's file primitives: new files under random names that never open
// what is planted under a name they try, and folders made one element at a
// time that never pass through a link.
#include "image/host_files.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A new file is in use while the descriptor that made it is open: a sweep of
// its form removes it only once that writer is gone, and never a file of
// another form, a link or a folder under the form.
TEST(NewFile, ASweepRemovesOnlyWhatNoWriterHolds) {
  scratch::Folder folder;
  const fs::path dir = folder.path();
  fs::path live, dead;
  const int writer = CreateNewFile(dir, ".x-", live);
  ASSERT_GE(writer, 0);
  const pid_t child = fork();
  if (child == 0) {
    fs::path made;
    _exit(CreateNewFile(dir, ".x-", made) >= 0 && ::kill(getpid(), SIGKILL) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path() != live) dead = entry.path();
  }
  ASSERT_FALSE(dead.empty()) << "the killed writer's file";
  scratch::Write(dir / ".x-notes.txt", "mine");
  scratch::Write(dir / ".y-abcdefghijkl", "another writer's form");
  fs::create_symlink(dir / ".x-notes.txt", dir / ".x-linklinklink");
  fs::create_directory(dir / ".x-folderfolder");

  host::image::RemoveStaleNewFiles(dir, ".x-");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
  for (const char* kept : {".x-notes.txt", ".y-abcdefghijkl", ".x-linklinklink", ".x-folderfolder"}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / kept))) << kept;
  }
  ::close(writer);
  host::image::RemoveStaleNewFiles(dir, ".x-");
  EXPECT_FALSE(fs::exists(live));
}

std::string Repeated(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

// ReplaceFile puts the new bytes in place whole, with the old file's mode,
// for every name the folder takes (its temporary's name is cut to fit), and
// removes what an earlier write of the same file that was killed midway left
// beside it, while a writer at work beside it keeps its own.
TEST(ReplaceFile, KeepsTheModeFitsEveryNameAndClearsWhatAKilledWriteLeft) {
  scratch::Folder folder;
  const fs::path dir = folder.path();
  for (const std::string& name : {std::string("out.cab"), std::string(255, 'n'), std::string(253, 'n') + "\xC3\xA9",
                                 Repeated("\xC3\xA9", 127)}) {
    SCOPED_TRACE(name.size());
    const fs::path file = dir / name;
    scratch::Write(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const std::string prefix = host::image::NewFilePrefixFor(file);
    // Cut at a character's start: 118 of the 127, not half of the 119th.
    if (name[0] != 'n' && name[0] != 'o') {
      EXPECT_EQ(prefix, "." + Repeated("\xC3\xA9", 118) + ".tmp-");
    }
    const pid_t child = fork();
    if (child == 0) {
      fs::path made;
      const int fd = CreateNewFile(dir, prefix, made);
      _exit(fd >= 0 && ::write(fd, "half", 4) == 4 && ::kill(getpid(), SIGKILL) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    fs::path live;
    const int writer = CreateNewFile(dir, prefix, live);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(scratch::Snapshot(dir).size(), 3u);

    ASSERT_EQ(host::image::ReplaceFile(file, "new"), 0);
    EXPECT_EQ(scratch::Read(file), "new");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    auto left = scratch::Snapshot(dir);
    EXPECT_EQ(left.size(), 2u) << "the killed write's file goes, the writer's at work stays";
    EXPECT_TRUE(left.count(live.filename().string()));
    ::close(writer);
    fs::remove(live);
    fs::remove(file);
  }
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
