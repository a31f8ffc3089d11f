// The launcher's files on the image: the program's file it places, and the
// home-screen file it reads at each boot. Neither is ever written or read
// through a link leading out, nor waits on a FIFO.
#include "homescreen/host_homescreen.h"
#include "host/launcher.h"
#include "image/host_image.h"
#include "profiles.h"

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace launcher = host::launcher;

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DeviceLaunch : public testing::Test {
 protected:
  void SetUp() override {
    root_ = test_support::Scratch("launch");
    std::string error;
    ASSERT_TRUE(host::image::CreateImage(root_ / "image", *FindProfile("touchflo"), {}, error)) << error;
    ASSERT_TRUE(host::image::MountImage(root_ / "image", error)) << error;
    files_ = host::image::FilesRoot();
    fs::create_directory(root_ / "outside");
    std::ofstream(root_ / "outside" / "precious.txt") << "precious";
  }
  void TearDown() override {
    host::image::UnmountImage();
    fs::remove_all(root_);
  }

  fs::path root_, files_;
};

// A link planted at the program's path or on the way to it is refused with one
// line, and nothing outside the image is written or made.
TEST_F(DeviceLaunch, TheProgramsFileIsNeverPlacedThroughALink) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& files, const fs::path& outside);
  } cases[] = {
      {"FileLinkAbsolute",
       [](const fs::path& files, const fs::path& out) {
         fs::create_symlink(out / "precious.txt", files / "Program Files/Quendar/Quendar.exe");
       }},
      {"FileLinkRelative",
       [](const fs::path& files, const fs::path& out) {
         fs::create_symlink(fs::relative(out / "precious.txt", files / "Program Files/Quendar"),
                            files / "Program Files/Quendar/Quendar.exe");
       }},
      {"DanglingFileLinkOut",
       [](const fs::path& files, const fs::path& out) {
         fs::create_symlink(out / "made.exe", files / "Program Files/Quendar/Quendar.exe");
       }},
      {"FolderLinkOut",
       [](const fs::path& files, const fs::path& out) {
         fs::remove_all(files / "Program Files");
         fs::create_directory_symlink(out, files / "Program Files");
       }},
      {"InnerFolderLinkOut",
       [](const fs::path& files, const fs::path& out) {
         fs::remove_all(files / "Program Files/Quendar");
         fs::create_directory_symlink(out, files / "Program Files/Quendar");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(files_ / "Program Files");
    fs::create_directories(files_ / "Program Files/Quendar");
    c.plant(files_, root_ / "outside");
    std::string error;
    EXPECT_FALSE(launcher::InstallProgramFile(error));
    EXPECT_NE(error.find("cannot place the program on the image"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(Slurp(root_ / "outside" / "precious.txt"), "precious");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "outside"), fs::directory_iterator()), 1);
  }
}

// An older image without the program gets it, in its folders as the image
// spells them.
TEST_F(DeviceLaunch, AMissingProgramFileIsPlacedInTheImagesOwnFolders) {
  fs::remove_all(files_ / "Program Files");
  fs::create_directory(files_ / "PROGRAM FILES");
  std::string error;
  ASSERT_TRUE(launcher::InstallProgramFile(error)) << error;
  EXPECT_EQ(Slurp(files_ / "PROGRAM FILES/Quendar/Quendar.exe"), ProgramFileEntry().contents);
  EXPECT_FALSE(fs::exists(files_ / "Program Files"));
  ASSERT_TRUE(launcher::InstallProgramFile(error)) << error;  // there already: left alone
}

// A home-screen file that is no regular file of the image is refused with one
// line naming it, at once; the device then runs its kinds' own home screens.
TEST_F(DeviceLaunch, AHomeScreenFileThatIsNoFileIsRefusedWithOneLine) {
  const fs::path ini = files_ / "Windows/homescreens.ini";
  struct Case {
    const char* name;
    void (*plant)(const fs::path& ini, const fs::path& outside);
  } cases[] = {
      {"Folder", [](const fs::path& ini, const fs::path&) { fs::create_directory(ini); }},
      {"Fifo", [](const fs::path& ini, const fs::path&) { ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0); }},
      {"LinkOut", [](const fs::path& ini, const fs::path& out) { fs::create_symlink(out / "precious.txt", ini); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(ini);
    c.plant(ini, root_ / "outside");
    testing::internal::CaptureStderr();
    auto read = std::async(std::launch::async, [] { return launcher::DeviceDataOfImage(); });
    const bool inTime = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    while (read.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      const int fd = ::open(ini.c_str(), O_WRONLY | O_NONBLOCK);  // lets a hung reader go
      if (fd >= 0) ::close(fd);
    }
    const host::homescreen::DeviceData data = read.get();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(inTime);
    EXPECT_NE(err.find("homescreens.ini"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    std::vector<std::u16string> names;
    for (const auto& home : data.homeScreens) names.push_back(home.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"TouchFLO 3D", u"TouchFLO", u"Today"}));
  }
}

// An image made before the device's looks were data has a home-screen file
// without icons, tab strips or the Today rows' texts: it looks as its kinds
// do. What a file gives of its own is kept.
TEST_F(DeviceLaunch, AnOlderHomeScreenFileLooksAsItsKindsDo) {
  const char older[] = R"([Shell]
launcher=\Program Files\Trovik\OpenShortcut.exe
owner.key=HKEY_CURRENT_USER\ControlPanel\Owner
owner.value=Name
items=HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items
[Home TouchFLO 3D]
look=touchflo3d
item=TouchFLO 3D
left.key=HKEY_LOCAL_MACHINE\Software\HTC\Manila
left.label=HomeLSKText
right.key=HKEY_LOCAL_MACHINE\Software\HTC\Manila
right.label=HomeRSKText
[Home Today]
look=today
left.key=HKEY_CURRENT_USER\Software\Microsoft\Today\Keys\112
left.label=@
right.key=HKEY_CURRENT_USER\Software\Microsoft\Today\Keys\113
right.label=@
)";
  host::homescreen::DeviceData kinds;
  std::string error;
  ASSERT_TRUE(host::homescreen::ParseDeviceData(LegacyHomeScreenFile(), kinds, error)) << error;
  const auto& kindTabs = kinds.homeScreens.front().tabs;
  ASSERT_FALSE(kindTabs.empty());
  ASSERT_FALSE(kinds.items.empty());

  std::ofstream(files_ / "Windows/homescreens.ini", std::ios::trunc) << older;
  const host::homescreen::DeviceData data = launcher::DeviceDataOfImage();
  ASSERT_EQ(data.homeScreens.size(), 2u);
  EXPECT_EQ(data.homeScreens[0].tabs, kindTabs);
  EXPECT_TRUE(data.homeScreens[1].tabs.empty());  // the Today screen has none
  EXPECT_EQ(data.items, kinds.items);
  EXPECT_EQ(data.ownerLook, kinds.ownerLook);
  EXPECT_EQ(data.genericIcon, kinds.genericIcon);
  EXPECT_EQ(data.programIcons.size(), kinds.programIcons.size());

  std::ofstream(files_ / "Windows/homescreens.ini", std::ios::trunc)
      << older << "[Icons]\ngeneric=notes\n[Home Mine]\nlook=touchflo3d\nitem=Mine\n"
      << "left.key=HKEY_LOCAL_MACHINE\\M\nleft.label=A\nright.key=HKEY_LOCAL_MACHINE\\M\nright.label=B\n"
      << "tab.Only.icon=music\n";
  const host::homescreen::DeviceData own = launcher::DeviceDataOfImage();
  ASSERT_EQ(own.homeScreens.size(), 3u);
  ASSERT_EQ(own.homeScreens[2].tabs.size(), 1u);
  EXPECT_EQ(own.homeScreens[2].tabs[0].icon, u"music");
  EXPECT_EQ(own.genericIcon, u"notes");
  EXPECT_TRUE(own.programIcons.empty());
}

}  // namespace
