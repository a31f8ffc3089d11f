// The executable as a user runs it: exit codes, the one line it prints, and
// images created, reused or refused (and then left exactly as they were).
#include "tests/support/scratch_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#ifdef QUENDAR_EXE
namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out, err;
};

fs::path Fresh(const std::string& name) {
  fs::path dir = test_support::ScratchRoot("quendar-host-tests") /
                 (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the executable with `env` (assignments for env(1)) and `args`.
Result Launch(const std::string& env, const std::string& args) {
  const fs::path dir = Fresh("run");
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + env + " " + QUENDAR_EXE + " " +
                        args + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  int status = std::system(command.c_str());
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(dir / "out");
  // Qt's own notes aside, what the program says.
  std::istringstream err(Slurp(dir / "err"));
  for (std::string line; std::getline(err, line);)
    if (line.rfind("quendar: ", 0) == 0) r.err += line + "\n";
  return r;
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(Executable, HelpVersionAndBadCommandLines) {
  Result help = Launch("", "--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: quendar ", 0), 0u) << help.out;

  Result version = Launch("", "--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "Quendar 0.4.1.0\n");

  for (const char* bad : {"--bogus", "extra", "--image", "--new-image x"}) {
    Result r = Launch("", bad);
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << bad << ": " << r.err;
  }
}

TEST(Executable, NewImageOfEachKindAndItsRefusals) {
  const fs::path dir = Fresh("images");
  for (const char* kind : {"today", "touchflo", "touchflo3d"}) {
    Result r = Launch("", std::string("--new-image ") + Q(dir / kind) + " --home-screen " + kind);
    EXPECT_EQ(r.code, 0) << kind << r.err;
    EXPECT_TRUE(fs::exists(dir / kind / "device.ini")) << kind;
    EXPECT_TRUE(fs::exists(dir / kind / "registry.reg")) << kind;
  }
  Result sized = Launch("", "--new-image " + Q(dir / "qvga") + " --home-screen today --screen 240x320 --dpi 96 "
                         "--os-version 5.1");
  ASSERT_EQ(sized.code, 0) << sized.err;
  const std::string ini = Slurp(dir / "qvga" / "device.ini");
  for (const char* has : {"240", "320", "96"}) EXPECT_NE(ini.find(has), std::string::npos) << ini;

  Result unknown = Launch("", "--new-image " + Q(dir / "x") + " --home-screen sense");
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("unknown home screen 'sense' (choose today, touchflo, touchflo3d)"), std::string::npos)
      << unknown.err;
  EXPECT_FALSE(fs::exists(dir / "x" / "device.ini"));

  // An existing image is never overwritten.
  const std::string before = Slurp(dir / "today" / "registry.reg");
  Result again = Launch("", "--new-image " + Q(dir / "today") + " --home-screen touchflo");
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(Slurp(dir / "today" / "registry.reg"), before);
}

TEST(Executable, RunRefusalsLeaveTheFolderAlone) {
  const fs::path dir = Fresh("refusals");
  // Not an image.
  fs::create_directories(dir / "plain");
  std::ofstream(dir / "plain" / "note.txt") << "mine";
  Result plain = Launch("", "--image " + Q(dir / "plain") + " --screenshot " + Q(dir / "s.png"));
  EXPECT_EQ(plain.code, 1);
  EXPECT_NE(plain.err.find("not a device image"), std::string::npos) << plain.err;
  EXPECT_EQ(Slurp(dir / "plain" / "note.txt"), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "plain"), fs::directory_iterator()), 1);

  // A malformed registry: one line naming the file, the file untouched.
  ASSERT_EQ(Launch("", "--new-image " + Q(dir / "broken") + " --home-screen today").code, 0);
  const std::string garbage = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\r\n\"x\"=dword:zz\r\n";
  std::ofstream(dir / "broken" / "registry.reg", std::ios::binary) << garbage;
  Result broken = Launch("", "--image " + Q(dir / "broken") + " --screenshot " + Q(dir / "s.png"));
  EXPECT_EQ(broken.code, 1);
  EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1) << broken.err;
  EXPECT_NE(broken.err.find("registry.reg"), std::string::npos) << broken.err;
  EXPECT_EQ(Slurp(dir / "broken" / "registry.reg"), garbage);
  EXPECT_FALSE(fs::exists(dir / "s.png"));

  Result missing = Launch("", "--image " + Q(dir / "nowhere") + " --screenshot " + Q(dir / "s.png"));
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no such folder"), std::string::npos) << missing.err;
}

TEST(Executable, WithoutADisplayItSaysHowToGetAPicture) {
  const fs::path dir = Fresh("nodisplay");
  Result r = Launch("XDG_DATA_HOME=" + Q(dir), "");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--screenshot FILE"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST(Executable, DefaultImageIsMadeOnceAndReused) {
  const fs::path data = Fresh("data");
  const fs::path image = data / "quendar" / "image";
  Result first = Launch("XDG_DATA_HOME=" + Q(data), "--screenshot " + Q(data / "1.png"));
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_TRUE(fs::exists(image / "device.ini"));
  EXPECT_TRUE(fs::exists(data / "1.png"));
  // A mark in the image survives the second run: it was reused, not remade.
  std::ofstream(image / "files" / "mark.txt") << "kept";
  Result second = Launch("XDG_DATA_HOME=" + Q(data), "--screenshot " + Q(data / "2.png"));
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(Slurp(image / "files" / "mark.txt"), "kept");
  // Without XDG_DATA_HOME the home folder's data folder is used.
  const fs::path home = Fresh("home");
  Result byHome = Launch("-u XDG_DATA_HOME HOME=" + Q(home), "--screenshot " + Q(home / "3.png"));
  ASSERT_EQ(byHome.code, 0) << byHome.err;
  EXPECT_TRUE(fs::exists(home / ".local" / "share" / "quendar" / "image" / "device.ini"));
}

}  // namespace
#endif
