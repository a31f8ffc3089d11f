// SHCreateShortcut and the shortcut reader, as the device's shell behaves.
#include <shellapi_ce.h>

#include "base/utf.h"
#include "image/host_files.h"
#include "shortcut/host_shortcut.h"
#include "scratch.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testing_image::TestImage;
namespace fs = std::filesystem;

BOOL Create(std::u16string path, std::u16string target) { return SHCreateShortcut(path.data(), target.data()); }

// Nothing but the expected names in a folder: no temporary file stays behind.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct BytesCase {
  const char* name;
  std::u16string target;
  std::string bytes;
};
void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.name; }

class ShortcutBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(ShortcutBytes, WritesCountHashTargetAndReadsItBack) {
  TestImage image;
  image.Folder("Windows/Start Menu");
  SetLastError(0xdeadbeef);
  ASSERT_EQ(TRUE, Create(u"\\Windows\\Start Menu\\Item.lnk", GetParam().target));
  EXPECT_EQ(GetParam().bytes, image.Read("Windows/Start Menu/Item.lnk"));
  EXPECT_EQ(std::vector<std::string>{"Item.lnk"}, Names(image.Host("Windows/Start Menu")));

  std::u16string target = u"sentinel";
  EXPECT_EQ(0u, host::shortcut::ReadShortcut(u"\\windows\\start menu\\item.LNK", target));
  EXPECT_EQ(GetParam().target, target);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ShortcutBytes,
    ::testing::Values(
        BytesCase{"Plain", u"\\Windows\\calc.exe", "17#\\Windows\\calc.exe"},
        // Quotes and arguments are counted like every other character.
        BytesCase{"QuotedWithArguments", u"\"\\Windows\\tmail.exe\" -service \"SMS\" -to \"\"",
                  "42#\"\\Windows\\tmail.exe\" -service \"SMS\" -to \"\""},
        BytesCase{"ShellMacro", u":MSPIMG", "7#:MSPIMG"},
        // One Windows-1252 byte per character, so N counts both.
        BytesCase{"Windows1252", u"\\Caf\u00e9\\\u20ac.exe", std::string("11#\\Caf\xe9\\\x80.exe")},
        // A byte the code page leaves undefined stands for the C1 control of its value.
        BytesCase{"UndefinedByte", u"\\\u0081", "2#\\\x81"},
        BytesCase{"Longest", std::u16string(255, u'a'), "255#" + std::string(255, 'a')}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
  const char* name;
  std::u16string path;
  std::u16string target;
  DWORD error;
};
void PrintTo(const FailCase& c, std::ostream* out) { *out << c.name; }

class ShortcutFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(ShortcutFailure, ReturnsFalseAndWritesNothing) {
  TestImage image;
  image.File("Windows/Old.lnk", "9#\\old.exe\r");
  image.Folder("Windows/Folder.lnk");
  fs::create_directories(image.root() / "outside");
  fs::create_directory_symlink(image.root() / "outside", image.Host("Out"));

  SetLastError(0xdeadbeef);
  EXPECT_EQ(FALSE, Create(GetParam().path, GetParam().target));
  EXPECT_EQ(GetParam().error, GetLastError());
  EXPECT_EQ("9#\\old.exe\r", image.Read("Windows/Old.lnk"));
  EXPECT_EQ((std::vector<std::string>{"Folder.lnk", "Old.lnk"}), Names(image.Host("Windows")));
  EXPECT_TRUE(fs::is_empty(image.root() / "outside"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutFailure,
    ::testing::Values(
        FailCase{"ExistingFile", u"\\Windows\\Old.lnk", u"\\new.exe", ERROR_FILE_EXISTS},
        FailCase{"ExistingFileOtherCase", u"\\WINDOWS\\old.LNK", u"\\new.exe", ERROR_FILE_EXISTS},
        FailCase{"ExistingFolder", u"\\Windows\\Folder.lnk", u"\\new.exe", ERROR_FILE_EXISTS},
        FailCase{"MissingFolder", u"\\Windows\\Nowhere\\New.lnk", u"\\new.exe", ERROR_PATH_NOT_FOUND},
        FailCase{"NoName", u"\\Windows\\", u"\\new.exe", ERROR_INVALID_NAME},
        FailCase{"EmptyTarget", u"\\Windows\\New.lnk", u"", ERROR_INVALID_PARAMETER},
        FailCase{"TargetFillsTheBuffer", u"\\Windows\\New.lnk", std::u16string(256, u'a'), ERROR_INVALID_PARAMETER},
        FailCase{"NoWindows1252Byte", u"\\Windows\\New.lnk", u"\\\u4e2d.exe", 1113u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShortcutFailure, PathsOutOfTheImageAreRefused) {
  TestImage image;
  fs::create_directories(image.root() / "outside");
  fs::create_directory_symlink(image.root() / "outside", image.Host("Out"));
  for (std::u16string path : {u"\\..\\escape.lnk", u"\\Out\\escape.lnk", u"relative.lnk", u"\\Windows\\..\\..\\escape.lnk"}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(FALSE, Create(path, u"\\x.exe")) << host::ToUtf8(path);
    EXPECT_NE(0u, GetLastError());
    EXPECT_NE(0xdeadbeefu, GetLastError());
  }
  EXPECT_TRUE(fs::is_empty(image.root() / "outside"));
  EXPECT_FALSE(fs::exists(image.root() / "escape.lnk"));
}

TEST(ShortcutFailure, ReadOnlyFolderByModeEvenForRoot) {
  TestImage image;
  image.Folder("Locked");
  fs::permissions(image.Host("Locked"), fs::perms::owner_read | fs::perms::owner_exec);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(FALSE, Create(u"\\Locked\\New.lnk", u"\\x.exe"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_TRUE(fs::is_empty(image.Host("Locked")));
}

TEST(ShortcutFailure, NullPointers) {
  TestImage image;
  std::u16string path = u"\\New.lnk", target = u"\\x.exe";
  SetLastError(0xdeadbeef);
  EXPECT_EQ(FALSE, SHCreateShortcut(nullptr, target.data()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(FALSE, SHCreateShortcut(path.data(), nullptr));
  EXPECT_FALSE(fs::exists(image.Host("New.lnk")));
}

// What writers ended midway left beside their shortcuts goes at the next
// shortcut made in that folder: files of the writer's exact temporary form
// that no writer holds any longer. A writer at work holds its own, which
// stays; every other name stays too.
TEST(ShortcutTemporaries, ALaterShortcutRemovesOnlyStaleOnes) {
  TestImage image;
  image.Folder("Windows");
  image.File("Windows/Old.lnk", "9#\\old.exe");
  image.File("outside.txt", "precious");
  const fs::path folder = image.Host("Windows");
  image.File("Windows/.shortcut-k3j9x2ab0c1d", "9#\\new.exe");                   // ended before its link
  fs::create_hard_link(folder / "Old.lnk", folder / ".shortcut-m4n5b6v7c8x9");  // ended after it
  std::vector<std::string> kept = {".shortcut-notes.txt", ".shortcut-abcdefghijk", ".shortcut-ABCDEFGHIJKL",
                                   ".shortcut-link00000000", ".shortcut-folder0000000", "Old.lnk"};
  image.File("Windows/.shortcut-notes.txt", "mine");
  image.File("Windows/.shortcut-abcdefghijk", "mine");
  image.File("Windows/.shortcut-ABCDEFGHIJKL", "mine");
  fs::create_symlink(image.Host("outside.txt"), folder / ".shortcut-link00000000");
  fs::create_directory(folder / ".shortcut-folder0000000");
  // Another writer at work, with its temporary file open.
  fs::path working;
  const int writer = host::CreateNewFile(folder, ".shortcut-", working, 0644);
  ASSERT_GE(writer, 0);
  kept.push_back(working.filename().string());

  ASSERT_EQ(TRUE, Create(u"\\Windows\\New.lnk", u"\\x.exe"));
  std::vector<std::string> expected = kept;
  expected.push_back("New.lnk");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(folder), expected);
  EXPECT_EQ(image.Read("Windows/Old.lnk"), "9#\\old.exe");
  EXPECT_EQ(image.Read("outside.txt"), "precious");

  // Once that writer is gone, what it left goes too.
  ::close(writer);
  ASSERT_EQ(TRUE, Create(u"\\Windows\\Newer.lnk", u"\\x.exe"));
  EXPECT_FALSE(fs::exists(working));
}

// A link planted under the very name the writer draws first is neither
// written through nor taken for a stale temporary.
TEST(ShortcutTemporaries, PlantedLinksUnderTheNamesItTriesAreLeftAlone) {
  TestImage image;
  image.Folder("Windows");
  image.File("outside.txt", "precious");
  host::image::SeedNewFileNames(77);
  fs::path first;
  const int fd = host::image::CreateNewFile(image.Host("Windows"), ".shortcut-", first);
  ASSERT_GE(fd, 0);
  ::close(fd);
  fs::remove(first);
  fs::create_symlink(image.Host("outside.txt"), first);
  host::image::SeedNewFileNames(77);
  ASSERT_EQ(TRUE, Create(u"\\Windows\\New.lnk", u"\\y.exe"));
  EXPECT_EQ(image.Read("outside.txt"), "precious");
  EXPECT_EQ(image.Read("Windows/New.lnk"), "6#\\y.exe");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(first)));
}

struct ReadCase {
  const char* name;
  std::string bytes;
  DWORD error;
  std::u16string target;
};
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ShortcutRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ShortcutRead, TakesTheCountedCharacters) {
  TestImage image;
  image.File("a.lnk", GetParam().bytes);
  std::u16string target = u"sentinel";
  EXPECT_EQ(GetParam().error, host::shortcut::ReadShortcut(u"\\a.lnk", target));
  EXPECT_EQ(GetParam().error ? u"sentinel" : GetParam().target, target);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShortcutRead,
    ::testing::Values(ReadCase{"Exact", "3#abc", 0, u"abc"},
                      ReadCase{"LineEndAfter", "3#abc\r\n", 0, u"abc"},  // what follows the count is not the target
                      ReadCase{"Windows1252", "2#\x93\xe9", 0, u"\u201c\u00e9"},
                      ReadCase{"ZeroCount", "0#", 0, u""},
                      ReadCase{"EmptyFile", "", ERROR_BAD_FORMAT, u""},
                      ReadCase{"NoCount", "#abc", ERROR_BAD_FORMAT, u""},
                      ReadCase{"NoCountNoHash", "abc", ERROR_BAD_FORMAT, u""},
                      ReadCase{"NoHash", "3abc", ERROR_BAD_FORMAT, u""},
                      ReadCase{"TooFewCharacters", "5#abc", ERROR_BAD_FORMAT, u""},
                      ReadCase{"Overflow", "99999999999999999999999#a", ERROR_BAD_FORMAT, u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShortcutRead, MissingFileAndFolder) {
  TestImage image;
  image.Folder("Dir.lnk");
  std::u16string target = u"sentinel";
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), host::shortcut::ReadShortcut(u"\\none.lnk", target));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), host::shortcut::ReadShortcut(u"\\Dir.lnk", target));
  EXPECT_EQ(u"sentinel", target);
}

// A shortcut is never made through a link planted under its name, whether the
// link leads inside the image or out of it.
TEST(ShortcutFailure, APlantedLinkIsNeverWrittenThrough) {
  TestImage image;
  image.Folder("Windows");
  fs::create_directories(image.root() / "outside");
  fs::create_symlink(image.root() / "outside" / "new.lnk", image.Host("Windows/Out.lnk"));
  fs::create_symlink("In.target", image.Host("Windows/In.lnk"));
  for (std::u16string path : {u"\\Windows\\Out.lnk", u"\\Windows\\In.lnk", u"\\windows\\in.LNK"}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(FALSE, Create(path, u"\\x.exe")) << host::ToUtf8(path);
    EXPECT_NE(0xdeadbeefu, GetLastError());
  }
  EXPECT_TRUE(fs::is_empty(image.root() / "outside"));
  EXPECT_EQ((std::vector<std::string>{"In.lnk", "Out.lnk"}), Names(image.Host("Windows")));
}

TEST(ShortcutRead, AFifoIsRefusedWithoutWaiting) {
  TestImage image;
  scratch::MakeFifo(image.Host("pipe.lnk"));
  std::u16string target = u"sentinel";
  DWORD result = 0;
  EXPECT_TRUE(scratch::ReturnsInTime([&] { result = host::shortcut::ReadShortcut(u"\\pipe.lnk", target); },
                                     [&] { scratch::ReleaseFifo(image.Host("pipe.lnk")); }));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), result);
  EXPECT_EQ(u"sentinel", target);
}

TEST(ShortcutRead, ALinkInsideTheImageIsFollowed) {
  TestImage image;
  image.File("Windows/real.lnk", "3#abc");
  fs::create_symlink("real.lnk", image.Host("Windows/alias.lnk"));
  std::u16string target;
  EXPECT_EQ(0u, host::shortcut::ReadShortcut(u"\\Windows\\alias.lnk", target));
  EXPECT_EQ(u"abc", target);
}

}  // namespace
