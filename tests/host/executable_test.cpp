// The executable as a user runs it: exit codes, the one line it prints, and
// images created, reused or refused (and then left exactly as they were).
#include "tests/support/executable.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include "quendar_version.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef QUENDAR_EXE
namespace {

namespace fs = std::filesystem;
using test_support::RunResult;

fs::path Fresh(const std::string& name) { return test_support::Scratch(name); }

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the executable with `args`, `env` ("NAME=value") added to a
// display-less environment.
RunResult Launch(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  return test_support::RunExecutable(QUENDAR_EXE, args, env);
}

TEST(Executable, HelpVersionAndBadCommandLines) {
  RunResult help = Launch({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: quendar ", 0), 0u) << help.out;

  RunResult version = Launch({"--version"});
  EXPECT_EQ(version.code, 0);
  // The project's version, as the program's version resource holds it.
  EXPECT_EQ(version.out, "Quendar " QUENDAR_VERSION "\n");

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--bogus"}, {"extra"}, {"--image"}, {"--new-image", "x"}}) {
    RunResult r = Launch(bad);
    EXPECT_EQ(r.code, 2) << bad[0];
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << bad[0] << ": " << r.err;
  }
}

TEST(Executable, NewImageOfEachKindAndItsRefusals) {
  const fs::path dir = Fresh("images");
  for (const char* kind : {"today", "touchflo", "touchflo3d"}) {
    RunResult r = Launch({"--new-image", (dir / kind).string(), "--home-screen", kind});
    EXPECT_EQ(r.code, 0) << kind << r.err;
    EXPECT_TRUE(fs::exists(dir / kind / "device.ini")) << kind;
    EXPECT_TRUE(fs::exists(dir / kind / "registry.reg")) << kind;
  }
  RunResult sized = Launch({"--new-image", (dir / "qvga").string(), "--home-screen", "today", "--screen", "240x320",
                            "--dpi", "96", "--os-version", "5.1"});
  ASSERT_EQ(sized.code, 0) << sized.err;
  const std::string ini = Slurp(dir / "qvga" / "device.ini");
  for (const char* has : {"240", "320", "96"}) EXPECT_NE(ini.find(has), std::string::npos) << ini;

  // A home screen that no image is made for is a bad command line.
  RunResult unknown = Launch({"--new-image", (dir / "x").string(), "--home-screen", "sense"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1) << unknown.err;
  EXPECT_NE(unknown.err.find("unknown home screen 'sense' (choose today, touchflo, touchflo3d)"), std::string::npos)
      << unknown.err;
  EXPECT_FALSE(fs::exists(dir / "x" / "device.ini"));

  // An existing image is never overwritten.
  const std::string before = Slurp(dir / "today" / "registry.reg");
  RunResult again = Launch({"--new-image", (dir / "today").string(), "--home-screen", "touchflo"});
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(Slurp(dir / "today" / "registry.reg"), before);
}

TEST(Executable, RunRefusalsLeaveTheFolderAlone) {
  const fs::path dir = Fresh("refusals");
  // Not an image.
  fs::create_directories(dir / "plain");
  std::ofstream(dir / "plain" / "note.txt") << "mine";
  RunResult plain = Launch({"--image", (dir / "plain").string(), "--screenshot", (dir / "s.png").string()});
  EXPECT_EQ(plain.code, 1);
  EXPECT_NE(plain.err.find("not a device image"), std::string::npos) << plain.err;
  EXPECT_EQ(Slurp(dir / "plain" / "note.txt"), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "plain"), fs::directory_iterator()), 1);

  // A malformed registry: one line naming the file, the file untouched.
  ASSERT_EQ(Launch({"--new-image", (dir / "broken").string(), "--home-screen", "today"}).code, 0);
  const std::string garbage = "Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER]\r\n\"x\"=dword:zz\r\n";
  std::ofstream(dir / "broken" / "registry.reg", std::ios::binary) << garbage;
  RunResult broken = Launch({"--image", (dir / "broken").string(), "--screenshot", (dir / "s.png").string()});
  EXPECT_EQ(broken.code, 1);
  EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1) << broken.err;
  EXPECT_NE(broken.err.find("registry.reg"), std::string::npos) << broken.err;
  EXPECT_EQ(Slurp(dir / "broken" / "registry.reg"), garbage);
  EXPECT_FALSE(fs::exists(dir / "s.png"));

  RunResult missing = Launch({"--image", (dir / "nowhere").string(), "--screenshot", (dir / "s.png").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no such folder"), std::string::npos) << missing.err;
  // A file where the image should be is no folder, rather than a missing one.
  std::ofstream(dir / "afile") << "x";
  RunResult file = Launch({"--image", (dir / "afile").string(), "--screenshot", (dir / "s.png").string()});
  EXPECT_EQ(file.code, 1);
  EXPECT_EQ(file.err, "quendar: \"" + (dir / "afile").string() + "\": not a folder\n");

  // A name with control characters is one line, with them written \u00XX.
  RunResult controls =
      Launch({"--image", "a\033[31mb\nc\302\233d\303\251", "--screenshot", (dir / "s.png").string()});
  EXPECT_EQ(controls.code, 1);
  EXPECT_EQ(controls.err, "quendar: \"a\\u001b[31mb\\u000ac\\u009bd\xc3\xa9\": no such folder\n");
}

TEST(Executable, WithoutADisplayItSaysHowToGetAPicture) {
  const fs::path dir = Fresh("nodisplay");
  RunResult r = Launch({}, {"XDG_DATA_HOME=" + dir.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--screenshot FILE"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST(Executable, DefaultImageIsMadeOnceAndReused) {
  const fs::path data = Fresh("data");
  const fs::path image = data / "quendar" / "image";
  RunResult first = Launch({"--screenshot", (data / "1.png").string()}, {"XDG_DATA_HOME=" + data.string()});
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_TRUE(fs::exists(image / "device.ini"));
  EXPECT_TRUE(fs::exists(data / "1.png"));
  // A mark in the image survives the second run: it was reused, not remade.
  std::ofstream(image / "files" / "mark.txt") << "kept";
  RunResult second = Launch({"--screenshot", (data / "2.png").string()}, {"XDG_DATA_HOME=" + data.string()});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(Slurp(image / "files" / "mark.txt"), "kept");
  // Without XDG_DATA_HOME the home folder's data folder is used.
  const fs::path home = Fresh("home");
  RunResult byHome = Launch({"--screenshot", (home / "3.png").string()}, {"HOME=" + home.string()});
  ASSERT_EQ(byHome.code, 0) << byHome.err;
  EXPECT_TRUE(fs::exists(home / ".local" / "share" / "quendar" / "image" / "device.ini"));
}

// Qt is the screen's module's alone: the command line, the help, the version
// and a new image map none of it; a run with a screen does.
// Qt only where the device is shown; and one C++ runtime in every process:
// the command line's own, linked into it, or the shared one, which the
// device's executable is built on and which Qt and the package formats'
// libraries bring, loaded with that executable and never into a process
// running on the other.
TEST(Executable, OnlyARunWithAScreenLoadsQtAndNoProcessTwoRuntimes) {
  const fs::path dir = Fresh("qt");
  const std::string image = (dir / "image").string();
  const std::string registry = (dir / "image" / "registry.reg").string();
  ASSERT_EQ(Launch({"--new-image", image, "--home-screen", "today"}).code, 0);
  struct Case {
    std::vector<std::string> args;
    bool qt;
    bool sharedRuntime;
  };
  const Case cases[] = {
      {{"softkeys", "show", "--image", image}, false, false},
      {{"softkeys", "set", "left", "--label", "L", "--target", "T", "--registry", registry}, false, false},
      {{"softkeys", "show", registry, registry, "--jobs", "2"}, false, false},
      {{"--help"}, false, false},
      {{"--version"}, false, false},
      {{"--new-image", (dir / "second").string(), "--home-screen", "touchflo"}, false, false},
      {{"softkeys", "package", "--output", (dir / "p.cab").string(), "--image", image}, false, true},
      {{"package", "show", (dir / "p.cab").string()}, false, true},
      {{"package", "install", (dir / "p.cab").string(), "--image", image}, false, true},
      {{"--image", image, "--home-screenshot", (dir / "home.png").string()}, true, true},
  };
  for (const Case& c : cases) {
    const std::string what = c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
    // The loader's own account of every library it maps, in files by process.
    const fs::path log = Fresh("loader");
    RunResult r = Launch(c.args, {"LD_DEBUG=libs,files", "LD_DEBUG_OUTPUT=" + (log / "ld").string()});
    EXPECT_EQ(r.code, 0) << what << ": " << r.err;
    std::string mapped;
    for (const auto& entry : fs::directory_iterator(log)) mapped += Slurp(entry.path());
    ASSERT_NE(mapped.find("libc.so"), std::string::npos) << what << ": no loader log";
    EXPECT_EQ(mapped.find("libQt6") != std::string::npos, c.qt) << what;
    // The shared runtime comes only as the device's executable's own, named
    // by the executable it was started as.
    std::istringstream lines(mapped);
    bool shared = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("file=libstdc++.so") == std::string::npos || line.find("needed by") == std::string::npos) continue;
      shared = true;
      EXPECT_NE(line.find("needed by " + fs::path(QUENDAR_EXE).filename().string() + " ["), std::string::npos)
          << what << ": " << line;
    }
    EXPECT_EQ(shared, c.sharedRuntime) << what;
  }
}

}  // namespace
#endif
