// Device images: creation from each profile, mounting, and refusal of broken
// images with the image left as it was.
#include <windows.h>
#include <gtest/gtest.h>

#include "base/utf.h"
#include "image/host_image.h"
#include "profiles.h"
#include "registry/host_registry.h"
#include "scratch.h"

#include <cstring>

namespace {

namespace fs = std::filesystem;
using host::image::DeviceInfo;

// Builds device images in scratch folders, mounts them whole or damaged, and checks the host
// paths, registry values and error text that come out. The mounted image and its registry are
// reached through free functions and so are shared by the whole process, which is why the fixture
// unmounts after each test. Loops that mount or damage images give each case its own scratch
// folder, so one case cannot affect the next. Refusals are judged by a fragment of the error,
// together with a snapshot taken before the call or a check that no folder was left.
class Image : public testing::Test {
 protected:
  // Runs even when an ASSERT ends the test early, and before folder_ is destroyed, so the image is
  // let go while its files still exist. Tests that mounted nothing come through here too.
  void TearDown() override { host::image::UnmountImage(); }

  // The path is the same on every call, so a test can use this once: a second call would meet the
  // first image and be refused. The profile name must be a known one, since the pointer from
  // FindProfile is dereferenced. A failure is recorded but the path is still returned, because
  // ASSERT cannot be used in a function that returns a value.
  fs::path Make(const char* profile = "today", DeviceInfo info = DeviceInfo()) {
    const fs::path dir = folder_.path() / "device";
    std::string error;
    EXPECT_TRUE(host::image::CreateImage(dir, *FindProfile(profile), info, error)) << error;
    return dir;
  }

  // Returns the result instead of checking it, so that a caller's ASSERT_TRUE stops the test and
  // prints the error. Taking the folder as an argument lets a loop place several images side by
  // side.
  static testing::AssertionResult MakeToday(const fs::path& dir) {
    std::string error;
    if (host::image::CreateImage(dir, *FindProfile("today"), DeviceInfo(), error)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << error;
  }

  scratch::Folder folder_;
};

// 0xdeadbeef stands for any failure: no key, no value, another type, or data longer than four
// bytes. Callers compare with it to assert that a value is absent.
DWORD ReadDword(HKEY root, LPCWSTR key, LPCWSTR value) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key, 0, 0, &h) != ERROR_SUCCESS) return 0xdeadbeef;
  DWORD data = 0xdeadbeef, size = sizeof(data), type = 0;
  const LONG r = RegQueryValueExW(h, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(h);
  return r == ERROR_SUCCESS && type == REG_DWORD ? data : 0xdeadbeef;
}

// A null value name reads the key's default value. A missing key and a missing value give
// different marker texts, so a failed comparison tells which it was.
std::u16string ReadString(HKEY root, LPCWSTR key, LPCWSTR value) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key, 0, 0, &h) != ERROR_SUCCESS) return u"<no key>";
  WCHAR data[MAX_PATH] = {};
  // One character is held back from the size, so the zeroed buffer always ends in a terminator
  // even if the stored data has none. At most 259 characters fit; a longer value makes the query
  // fail and reads as "<no value>".
  DWORD size = sizeof(data) - sizeof(WCHAR), type = 0;
  const LONG r = RegQueryValueExW(h, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(h);
  return r == ERROR_SUCCESS ? std::u16string(data) : u"<no value>";
}

bool KeyOpens(HKEY root, LPCWSTR key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key, 0, 0, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

TEST_F(Image, EachProfileMountsWithItsHomeScreenInstalledAndEnabled) {
  struct Case {
    const char* profile;
    // Which home screen's keys must exist after mounting; "today" expects neither.
    bool manila3d, manila2d;
  } cases[] = {{"today", false, false}, {"touchflo", false, true}, {"touchflo3d", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    scratch::Folder folder;
    const fs::path dir = folder.path() / c.profile;
    std::string error;
    ASSERT_TRUE(host::image::CreateImage(dir, *FindProfile(c.profile), DeviceInfo(), error)) << error;
    EXPECT_TRUE(host::image::IsImage(dir));
    // The registry file is written as the registry editor writes it.
    EXPECT_EQ(scratch::Read(dir / "registry.reg").substr(0, 4), std::string("\xFF\xFEW\0", 4));
    ASSERT_TRUE(host::image::MountImage(dir, error)) << error;
    EXPECT_TRUE(host::registry::IsMounted());

    for (const char16_t* path : {u"\\Windows\\calc.exe", u"\\Windows\\taskmgr.exe", u"\\Windows\\tmail.exe",
                                 u"\\Windows\\poutlook.exe", u"\\Windows\\notes.exe", u"\\Windows\\shfind.exe",
                                 u"\\Windows\\ctlpnl.cpl", u"\\Windows\\Start Menu\\Programs", u"\\My Documents",
                                 u"\\Program Files"}) {
      fs::path host;
      // With mustExist set, 0 is returned only for an entry that is really there, so this list
      // also checks that the profile's files and folders were installed.
      EXPECT_EQ(host::image::ToHostPath(path, true, host), 0u) << host::ToUtf8(path);
    }
    // Shortcuts are in the device's "N#target" form.
    fs::path lnk;
    ASSERT_EQ(host::image::ToHostPath(u"\\Windows\\Start Menu\\Programs\\Calculator.lnk", true, lnk), 0u);
    // The number counts the target with its quotes: \Windows\calc.exe has 17 characters, and two
    // quotes make 19.
    EXPECT_EQ(scratch::Read(lnk), "19#\"\\Windows\\calc.exe\"");

    EXPECT_EQ(KeyOpens(HKEY_LOCAL_MACHINE, TEXT("Software\\HTC\\Manila")), c.manila3d);
    EXPECT_EQ(KeyOpens(HKEY_LOCAL_MACHINE, TEXT("Software\\HTC\\Manila2D")), c.manila2d);
    // A single comparison covers both outcomes: 1 where the profile installs this item, and the
    // failure marker from ReadDword where the item must be missing.
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, TEXT("Software\\Microsoft\\Today\\Items\\TouchFLO 3D"), TEXT("Enabled")),
              c.manila3d ? 1u : 0xdeadbeef);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, TEXT("Software\\Microsoft\\Today\\Items\\TouchFLO"), TEXT("Enabled")),
              c.manila2d ? 1u : 0xdeadbeef);
    // Factory softkeys where each home screen keeps them.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, TEXT("Software\\Microsoft\\Today\\Keys\\112"), nullptr), u"Calendar");
    // The default value holds the label and "Open" the target. These Today keys are checked for
    // all three profiles, including those with another home screen.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, TEXT("Software\\Microsoft\\Today\\Keys\\112"), TEXT("Open")),
              u"\\Windows\\Start Menu\\Calendar.lnk");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, TEXT("Software\\Microsoft\\Today\\Keys\\113"), nullptr), u"Contacts");
    // The left label differs by home screen (Calendar, Phone, Messaging), so a profile carrying
    // another screen's softkeys would fail.
    if (c.manila3d) {
      EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, TEXT("Software\\HTC\\Manila"), TEXT("HomeLSKText")), u"Phone");
      EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, TEXT("Software\\HTC\\Manila"), TEXT("HomeRSKPath")),
                u"\\Windows\\Start Menu\\Contacts.lnk");
    }
    if (c.manila2d) {
      EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, TEXT("Software\\HTC\\Manila2D\\Home"), TEXT("SK1")), u"Messaging");
      EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, TEXT("Software\\HTC\\Manila2D\\Home"), TEXT("SK2CmdParam")),
                u"\\Windows\\Start Menu\\Contacts.lnk");
    }
    // Unmounting must take the registry down with the image. It is done inside the loop because
    // this round's scratch folder is deleted at the closing brace, before TearDown could run.
    host::image::UnmountImage();
    EXPECT_FALSE(host::registry::IsMounted());
  }
  // An unknown name gives null, so a caller must check before dereferencing a name it does not
  // control.
  EXPECT_EQ(FindProfile("winmo"), nullptr);
  EXPECT_EQ(ProfileNames().front(), "today");
}

// The version, screen size and density set here all differ from the defaults, so they can match
// only if they went through device.ini. platformId is left alone and keeps its default of 3.
TEST_F(Image, DeviceReportsWhatDeviceIniSays) {
  DeviceInfo info;
  info.osMajor = 4;
  info.osMinor = 21;
  info.osBuild = 1088;
  info.screenWidth = 240;
  info.screenHeight = 320;
  info.dpi = 96;
  const fs::path dir = Make("today", info);
  std::string error;
  ASSERT_TRUE(host::image::MountImage(dir, error)) << error;
  const DeviceInfo& d = host::image::Device();
  EXPECT_EQ(d.osMajor, 4u);
  EXPECT_EQ(d.osMinor, 21u);
  EXPECT_EQ(d.osBuild, 1088u);
  EXPECT_EQ(d.platformId, 3u);
  EXPECT_EQ(d.screenWidth, 240);
  EXPECT_EQ(d.screenHeight, 320);
  EXPECT_EQ(d.dpi, 96);
  // Turning the screen is not saved.
  const std::string ini = scratch::Read(dir / "device.ini");
  host::image::SetScreen(320, 240);
  EXPECT_EQ(host::image::Device().screenWidth, 320);
  EXPECT_EQ(host::image::Device().screenHeight, 240);
  EXPECT_EQ(scratch::Read(dir / "device.ini"), ini);
}

TEST_F(Image, DefaultsAreWindowsMobile6OnVga) {
  const DeviceInfo d;
  EXPECT_EQ(d.osMajor, 5u);
  EXPECT_EQ(d.osMinor, 2u);
  EXPECT_EQ(d.osBuild, 1236u);
  EXPECT_EQ(d.platformId, 3u);
  EXPECT_EQ(d.screenWidth, 480);
  EXPECT_EQ(d.screenHeight, 640);
  EXPECT_EQ(d.dpi, 192);
  const fs::path dir = Make();
  DeviceInfo read;
  // Planted so that the 192 found below must have been read from the file, not left over from the
  // default of DeviceInfo.
  read.dpi = 1;
  std::string error;
  ASSERT_TRUE(host::image::ReadDeviceInfo(dir / "device.ini", read, error)) << error;
  EXPECT_EQ(read.dpi, 192);
  EXPECT_EQ(read.osBuild, 1236u);
}

TEST_F(Image, CreateRefusesAFolderInUseAndLeavesItAsItWas) {
  const fs::path other = folder_.path() / "other";
  scratch::Write(other / "notes.txt", "mine");
  const auto before = scratch::Snapshot(other);
  std::string error;
  EXPECT_FALSE(host::image::CreateImage(other, *FindProfile("today"), DeviceInfo(), error));
  EXPECT_NE(error.find("not empty"), std::string::npos) << error;
  EXPECT_EQ(scratch::Snapshot(other), before);

  const fs::path image = Make();
  // The second create asks for a different profile, so writing over the existing image would show
  // up in the snapshot.
  const auto imageBefore = scratch::Snapshot(image);
  // Cleared so that the text searched next can only come from the second refusal.
  error.clear();
  EXPECT_FALSE(host::image::CreateImage(image, *FindProfile("touchflo"), DeviceInfo(), error));
  EXPECT_NE(error.find("already a device image"), std::string::npos) << error;
  EXPECT_EQ(scratch::Snapshot(image), imageBefore);

  // An empty folder is fine.
  const fs::path empty = folder_.path() / "empty";
  fs::create_directories(empty);
  EXPECT_TRUE(host::image::CreateImage(empty, *FindProfile("today"), DeviceInfo(), error)) << error;
}

TEST_F(Image, CreateWithABadProfileEntryLeavesNothingBehind) {
  host::image::Profile bad = *FindProfile("today");
  // From files/Windows the first ".." reaches files and the second steps out of it. The entry is
  // added last, behind all the valid ones, so a create that stopped halfway would leave files for
  // the checks below to find.
  bad.files.push_back({"\\Windows\\..\\..\\escape.txt", "x", false});
  const fs::path dir = folder_.path() / "bad";
  std::string error;
  EXPECT_FALSE(host::image::CreateImage(dir, bad, DeviceInfo(), error));
  EXPECT_NE(error.find("escape.txt"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_FALSE(fs::exists(folder_.path() / "escape.txt"));
}

// Each broken image is refused with an error naming what is wrong, and not
// one byte of it changes; no image stays mounted.
TEST_F(Image, MountRefusesABrokenImageAndChangesNothing) {
  struct Case {
    const char* name;
    // A plain function pointer, which the lambdas convert to because they capture nothing;
    // everything they need comes through the argument.
    void (*breakIt)(const fs::path& dir);
    const char* expected;  // in the error
  } cases[] = {
      {"no device.ini", [](const fs::path& d) { fs::remove(d / "device.ini"); }, "device.ini"},
      {"malformed device.ini", [](const fs::path& d) { scratch::Write(d / "device.ini", "[Device]\nDPI=lots\n"); },
       "line 2"},
      {"unknown key", [](const fs::path& d) { scratch::Write(d / "device.ini", "[Device]\nColours=16\n"); },
       "Colours"},
      {"no section", [](const fs::path& d) { scratch::Write(d / "device.ini", "DPI=96\n"); }, "[Device]"},
      {"no files folder", [](const fs::path& d) { fs::remove_all(d / "files"); }, "files"},
      {"malformed registry",
       [](const fs::path& d) {
         // In registry editor syntax a minus before the key name asks for the key to be deleted.
         // Such an entry must get the image refused, with the file named in the error.
         scratch::Write(d / "registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_LOCAL_MACHINE]\r\n");
       },
       "registry.reg"},
      {"no registry", [](const fs::path& d) { fs::remove(d / "registry.reg"); }, "registry.reg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch::Folder folder;
    const fs::path dir = folder.path() / "device";
    ASSERT_TRUE(MakeToday(dir));
    // A good image is mounted first: a failed mount must not leave it half there.
    const fs::path good = folder.path() / "good";
    ASSERT_TRUE(MakeToday(good));
    std::string error;
    ASSERT_TRUE(host::image::MountImage(good, error)) << error;
    c.breakIt(dir);
    // Taken after the damage, so that the comparison shows only what MountImage itself changed.
    const auto before = scratch::Snapshot(dir);
    error.clear();
    EXPECT_FALSE(host::image::MountImage(dir, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(scratch::Snapshot(dir), before);
    // The good image mounted earlier is gone as well: a failed mount does not fall back to the
    // previous image.
    EXPECT_FALSE(host::image::IsMounted());
    EXPECT_FALSE(host::registry::IsMounted());
    fs::path out = "untouched";
    // With nothing mounted even \Windows is not found, and the output path must keep the value
    // planted in it.
    EXPECT_EQ(host::image::ToHostPath(u"\\Windows", true, out), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(out, "untouched");
  }
}

// device.ini keeps to the command line's limits: a huge screen would take
// gigabytes to draw, a tiny density draws nothing.
TEST_F(Image, DeviceIniOutsideTheLimitsIsRefusedWithOneLine) {
  // Both ranges include their ends: 120 to 4096 for the screen and 48 to 960 for the density.
  // Cases sit on the limits and one step outside them, such as 47 and 48. The accepted ones also
  // show that a file with a single key is enough.
  struct Case {
    const char* line;
    bool accepted;
  } cases[] = {
      {"ScreenWidth=119", false},  {"ScreenWidth=120", true},    {"ScreenWidth=4096", true},
      {"ScreenWidth=4097", false}, {"ScreenHeight=32767", false}, {"ScreenHeight=0", false},
      {"DPI=1", false},            {"DPI=47", false},             {"DPI=48", true},
      {"DPI=960", true},           {"DPI=961", false},
  };
  const fs::path ini = folder_.path() / "device.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    scratch::Write(ini, std::string("[Device]\n") + c.line + "\n");
    DeviceInfo read;
    read.osBuild = 0xdeadbeef;
    std::string error;
    EXPECT_EQ(host::image::ReadDeviceInfo(ini, read, error), c.accepted) << error;
    if (c.accepted) continue;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // The first three letters pick the range to expect: "DPI=47" gives "48 to 960", while
    // "ScreenWidth=119" starts with "Scr" and gives "120 to 4096".
    EXPECT_NE(error.find(std::string(c.line).substr(0, 3) == "DPI" ? "48 to 960" : "120 to 4096"), std::string::npos)
        << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(read.osBuild, 0xdeadbeefu);  // nothing of a refused file is taken
  }
}

TEST_F(Image, CreateRefusesAScreenOutsideTheLimits) {
  DeviceInfo huge;
  huge.screenWidth = huge.screenHeight = 32767;
  DeviceInfo faint;
  faint.dpi = 1;
  for (const DeviceInfo& info : {huge, faint}) {
    // Both rounds use the same path. That works only because a refused create leaves no folder;
    // otherwise the second round could be refused for a folder in use instead of its density.
    const fs::path dir = folder_.path() / "device";
    std::string error;
    EXPECT_FALSE(host::image::CreateImage(dir, *FindProfile("today"), info, error));
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir));
  }
}

// A device.ini that is a link (even to a good file), a FIFO or a folder is not
// read: the mount fails at once with one line, and the link's target is never
// opened.
TEST_F(Image, MountReadsDeviceIniOnlyAsARegularFile) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& ini, const fs::path& outside);
    const char* expected;
  } cases[] = {
      {"link out", [](const fs::path& ini, const fs::path& out) { fs::create_symlink(out, ini); }, "link"},
      {"link inside",
       [](const fs::path& ini, const fs::path& out) {
         fs::copy_file(out, ini.parent_path() / "files" / "device.ini");
         // A relative link target is resolved from the link's own folder, so this one leads to the
         // copy within the same image. It must still be refused.
         fs::create_symlink("files/device.ini", ini);
       },
       "link"},
      {"fifo", [](const fs::path& ini, const fs::path&) { scratch::MakeFifo(ini); }, "not a regular file"},
      {"folder", [](const fs::path& ini, const fs::path&) { fs::create_directory(ini); }, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch::Folder folder;
    const fs::path dir = folder.path() / "device";
    ASSERT_TRUE(MakeToday(dir));
    const fs::path outside = folder.path() / "outside.ini";
    // Moving the real file away frees its name for the plant and keeps its contents valid, so only
    // the kind of entry can cause the refusal.
    fs::rename(dir / "device.ini", outside);
    c.plant(dir / "device.ini", outside);
    // Starts as true, so the check for false passes only if MountImage really returned a refusal.
    bool mounted = true;
    std::string error;
    // Opening a FIFO to read waits for a writer, so the mount runs on its own thread with a
    // deadline. If that passes, the second lambda opens the other end until the mount returns, so
    // the thread is finished with the captured locals before they are read here.
    EXPECT_TRUE(scratch::ReturnsInTime([&] { mounted = host::image::MountImage(dir, error); },
                                       [&] { scratch::ReleaseFifo(dir / "device.ini"); }));
    EXPECT_FALSE(mounted);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FALSE(host::image::IsMounted());
  }
}

// A registry.reg that is a link, to a file outside or inside the image, is
// refused with one line and neither file is read into the device or written.
TEST_F(Image, MountRefusesARegistryThatIsALink) {
  for (bool inside : {false, true}) {
    SCOPED_TRACE(inside ? "inside" : "outside");
    scratch::Folder folder;
    const fs::path dir = folder.path() / "device";
    ASSERT_TRUE(MakeToday(dir));
    const fs::path moved = inside ? dir / "files" / "registry.reg" : folder.path() / "outside.reg";
    fs::rename(dir / "registry.reg", moved);
    fs::create_symlink(moved, dir / "registry.reg");
    const std::string before = scratch::Read(moved);
    std::string error;
    EXPECT_FALSE(host::image::MountImage(dir, error));
    EXPECT_NE(error.find("a link"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FALSE(host::image::IsMounted());
    EXPECT_EQ(scratch::Read(moved), before);
    // symlink_status looks at the entry itself without following it, so this proves the link was
    // not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "registry.reg")));
  }
}

TEST_F(Image, MountRefusesAFilesFolderThatIsALink) {
  const fs::path dir = Make();
  const fs::path elsewhere = folder_.path() / "elsewhere";
  // The whole tree is moved and stays reachable through the link, so the link is the only thing
  // wrong with the image.
  fs::rename(dir / "files", elsewhere);
  fs::create_symlink(elsewhere, dir / "files");
  std::string error;
  EXPECT_FALSE(host::image::MountImage(dir, error));
  EXPECT_NE(error.find("link"), std::string::npos) << error;
  EXPECT_FALSE(host::image::IsMounted());
}

// Links planted beside device.ini, under the names a writer might pick, are
// neither written through nor removed; a link in device.ini's own place is
// replaced by the file, its target untouched.
TEST_F(Image, WriteDeviceInfoNeverWritesThroughAPlantedLink) {
  const fs::path dir = Make();
  const fs::path outside = folder_.path() / "precious.txt";
  scratch::Write(outside, "precious");
  for (const char* name : {"device.ini.new", "device.ini.tmp", ".device.ini.new", "device.ini~"})
    fs::create_symlink(outside, dir / name);
  // The name has to be freed first, since create_symlink fails where an entry already exists.
  fs::remove(dir / "device.ini");
  fs::create_symlink(outside, dir / "device.ini");
  const auto before = scratch::Snapshot(dir);

  DeviceInfo info;
  info.dpi = 96;
  std::string error;
  ASSERT_TRUE(host::image::WriteDeviceInfo(dir / "device.ini", info, error)) << error;
  EXPECT_EQ(scratch::Read(outside), "precious");
  // Uses symlink_status because a status that follows links would also report a regular file for a
  // link to one.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "device.ini")));
  DeviceInfo read;
  ASSERT_TRUE(host::image::ReadDeviceInfo(dir / "device.ini", read, error)) << error;
  EXPECT_EQ(read.dpi, 96);
  // Everything else is as it was: the planted links stay, no temporary is left.
  auto after = scratch::Snapshot(dir);
  // This entry is meant to change from link to file, so it is dropped from both maps. Any other
  // difference, such as an extra name, still fails the comparison.
  after.erase("device.ini");
  auto expected = before;
  expected.erase("device.ini");
  EXPECT_EQ(after, expected);
}

}  // namespace
