// Device paths onto the image's files/ folder: case-insensitive, absolute
// only, and never leading outside the image.
#include <windows.h>
#include <gtest/gtest.h>

#include "base/utf.h"
#include "image/host_files.h"
#include "image/host_image.h"
#include "scratch.h"

#include <cerrno>
#include <string>

namespace {

namespace fs = std::filesystem;

class Paths : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path() / "device";
    host::image::Profile profile;
    profile.registry = "Windows Registry Editor Version 5.00\n";
    profile.files = {{"\\Windows\\calc.exe", "MZ", false},
                     {"\\Windows\\Start Menu\\Programs\\Calc.lnk", "5#\"x.e\"", false},
                     {"\\My Documents", "", true}};
    std::string error;
    ASSERT_TRUE(host::image::CreateImage(dir_, profile, host::image::DeviceInfo(), error)) << error;
    files_ = dir_ / "files";
    // Outside the image, next to it: what a path must never reach.
    scratch::Write(folder_.path() / "secret.txt", "secret");
    fs::create_directory_symlink(folder_.path(), files_ / "Out");
    fs::create_symlink(folder_.path() / "secret.txt", files_ / "Windows" / "secret.lnk");
    fs::create_symlink(folder_.path() / "not-yet.txt", files_ / "Windows" / "dangling");
    fs::create_symlink("calc.exe", files_ / "Windows" / "inside.exe");
    ASSERT_TRUE(host::image::MountImage(dir_, error)) << error;
  }
  void TearDown() override { host::image::UnmountImage(); }

  scratch::Folder folder_;
  fs::path dir_, files_;
};

TEST_F(Paths, MapsCaseInsensitivelyOntoTheFileTree) {
  struct Case {
    const char16_t* device;
    bool mustExist;
    const char* host;  // relative to files/
  } cases[] = {
      {u"\\Windows\\calc.exe", true, "Windows/calc.exe"},
      {u"\\WINDOWS\\CALC.EXE", true, "Windows/calc.exe"},
      {u"\\windows\\start menu\\PROGRAMS\\calc.LNK", true, "Windows/Start Menu/Programs/Calc.lnk"},
      {u"/Windows/calc.exe", true, "Windows/calc.exe"},
      {u"\\Windows\\\\calc.exe", true, "Windows/calc.exe"},
      {u"\\my documents\\", true, "My Documents"},
      {u"\\", true, ""},
      {u"\\Windows\\inside.exe", true, "Windows/inside.exe"},  // a link that stays inside
      // A new name keeps its spelling; an existing one is found whatever the case.
      {u"\\windows\\New File.TXT", false, "Windows/New File.TXT"},
      {u"\\windows\\Calc.Exe", false, "Windows/calc.exe"},
  };
  for (const Case& c : cases) {
    fs::path out;
    EXPECT_EQ(host::image::ToHostPath(c.device, c.mustExist, out), 0u) << host::ToUtf8(c.device);
    const fs::path root = fs::canonical(host::image::FilesRoot());
    EXPECT_EQ(out, *c.host ? root / c.host : root) << host::ToUtf8(c.device);
  }
}

TEST_F(Paths, RefusesWhatIsNotAnImagePath) {
  struct Case {
    const char16_t* device;
    bool mustExist;
    DWORD error;
  } cases[] = {
      {u"", true, ERROR_PATH_NOT_FOUND},
      {u"Windows\\calc.exe", true, ERROR_INVALID_NAME},  // relative
      {u"calc.exe", false, ERROR_INVALID_NAME},
      {u"\\Windows\\..\\..\\secret.txt", true, ERROR_INVALID_NAME},
      {u"\\..\\secret.txt", false, ERROR_INVALID_NAME},
      {u"\\Windows\\.\\calc.exe", true, ERROR_INVALID_NAME},
      {u"\\Windows\\*.exe", true, ERROR_INVALID_NAME},
      {u"\\Windows\\a:b", false, ERROR_INVALID_NAME},
      {u"\\Out\\secret.txt", true, ERROR_ACCESS_DENIED},   // a folder link leading out
      {u"\\Out\\new.txt", false, ERROR_ACCESS_DENIED},
      {u"\\Windows\\secret.lnk", true, ERROR_ACCESS_DENIED},  // a file link leading out
      {u"\\Windows\\dangling", false, ERROR_ACCESS_DENIED},   // would create outside
      {u"\\Windows\\nothing.exe", true, ERROR_FILE_NOT_FOUND},
      {u"\\Nowhere\\calc.exe", true, ERROR_PATH_NOT_FOUND},
      {u"\\Nowhere\\calc.exe", false, ERROR_PATH_NOT_FOUND},
      {u"\\Windows\\calc.exe\\x", false, ERROR_PATH_NOT_FOUND},  // a file is no folder
  };
  for (const Case& c : cases) {
    fs::path out = "sentinel";
    EXPECT_EQ(host::image::ToHostPath(c.device, c.mustExist, out), c.error) << host::ToUtf8(c.device);
    EXPECT_EQ(out, "sentinel") << host::ToUtf8(c.device);
  }
  fs::path out = "sentinel";
  EXPECT_EQ(host::image::ToHostPath(u"\\" + std::u16string(300, u'a'), false, out),
            static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(host::image::ToHostPath(u"\\" + std::u16string(256, u'a'), false, out),
            static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(out, "sentinel");
  EXPECT_EQ(scratch::Read(folder_.path() / "secret.txt"), "secret");
}

// A file read at a resolved path: a link at its end is followed to its end
// inside the image and checked again there, so that a link turned outward
// after the path was resolved reads nothing; a file past the caller's limit
// is refused. A failure leaves the caller's bytes as they were.
TEST_F(Paths, AReadFollowsALinkOnlyToItsEndInsideAndWithinTheLimit) {
  fs::path inside;
  ASSERT_EQ(host::image::ToHostPath(u"\\Windows\\inside.exe", true, inside), 0u);
  fs::path calc;
  ASSERT_EQ(host::image::ToHostPath(u"\\Windows\\calc.exe", true, calc), 0u);
  std::string bytes = "untouched";
  EXPECT_EQ(host::image::ReadRegularFile(inside, bytes), 0);
  EXPECT_EQ(bytes, "MZ");

  bytes = "untouched";
  EXPECT_EQ(host::image::ReadRegularFile(calc, bytes, 1), EFBIG);
  EXPECT_EQ(bytes, "untouched");
  EXPECT_EQ(host::image::ReadRegularFile(calc, bytes, 2), 0);
  EXPECT_EQ(bytes, "MZ");

  // Turned outward once the path was resolved.
  fs::remove(inside);
  fs::create_symlink(folder_.path() / "secret.txt", inside);
  bytes = "untouched";
  EXPECT_EQ(host::image::ReadRegularFile(inside, bytes), ENOENT);
  EXPECT_EQ(bytes, "untouched");
}

TEST_F(Paths, AnExactMatchWinsOverOneInAnotherCase) {
  scratch::Write(files_ / "Windows" / "CALC.EXE", "upper");
  fs::path out;
  ASSERT_EQ(host::image::ToHostPath(u"\\Windows\\CALC.EXE", true, out), 0u);
  EXPECT_EQ(scratch::Read(out), "upper");
  ASSERT_EQ(host::image::ToHostPath(u"\\Windows\\calc.exe", true, out), 0u);
  EXPECT_EQ(scratch::Read(out), "MZ");
}

TEST_F(Paths, NothingMapsWithoutAnImage) {
  host::image::UnmountImage();
  fs::path out = "sentinel";
  EXPECT_EQ(host::image::ToHostPath(u"\\Windows\\calc.exe", true, out), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(out, "sentinel");
}

}  // namespace
