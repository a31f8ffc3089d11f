// The real executable's --screenshot on each kind of device image.
#include "driver.h"

#include "tests/support/executable.h"
#include "tests/support/images.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::RunExecutable;
using test_support::RunResult;

std::vector<std::string> Lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A new image made as a user makes one, with the executable.
std::filesystem::path NewImage(const std::filesystem::path& dir, const std::string& homeScreen,
                               std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--new-image", (dir / "image").string(), "--home-screen", homeScreen};
  args.insert(args.end(), extra.begin(), extra.end());
  const RunResult made = RunExecutable(QUENDAR_EXE, args);
  EXPECT_EQ(made.code, 0) << made.err;
  return dir / "image";
}

struct ScreenshotCase {
  const char* homeScreen;
  const char* extra;  // options of --new-image
  int width, height;
  const char* file;
};

void PrintTo(const ScreenshotCase& c, std::ostream* out) { *out << c.file; }

class Screenshots : public ::testing::TestWithParam<ScreenshotCase> {};

TEST_P(Screenshots, RunsThePictureAtTheDevicesOwnSize) {
  const ScreenshotCase& c = GetParam();
  std::vector<std::string> extra;
  std::istringstream words(c.extra);
  for (std::string word; words >> word;) extra.push_back(word);
  const auto image = NewImage(qttest::FreshDir(c.file), c.homeScreen, extra);
  const auto png = qttest::PictureFile(c.file);
  const RunResult run = RunExecutable(QUENDAR_EXE, {"--image", image.string(), "--screenshot", png.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  QImage shot(QString::fromStdString(png.string()));
  ASSERT_FALSE(shot.isNull());
  qttest::KeepPicture(png);
  EXPECT_EQ(shot.size(), QSize(c.width, c.height));
  // The title bar is the device's blue and the menu bar its dark grey; the
  // dialog between them is white.
  const QColor title = shot.pixelColor(c.width / 2, 2);
  EXPECT_GT(title.blue(), title.red() + 60);
  const QColor bar = shot.pixelColor(c.width / 2 + c.width / 8, c.height - 3);
  EXPECT_LT(bar.value(), 60);
  EXPECT_EQ(shot.pixelColor(c.width - 3, c.height / 2 + c.height / 4), QColor(Qt::white));
}

INSTANTIATE_TEST_SUITE_P(EachHomeScreen, Screenshots,
                         ::testing::Values(ScreenshotCase{"today", "", 480, 640, "exe-today"},
                                           ScreenshotCase{"touchflo", "", 480, 640, "exe-touchflo"},
                                           ScreenshotCase{"touchflo3d", "", 480, 640, "exe-touchflo3d"},
                                           ScreenshotCase{"today", "--screen 240x320 --dpi 96", 240, 320,
                                                          "exe-today-qvga"},
                                           ScreenshotCase{"touchflo", "--screen 480x480 --dpi 192", 480, 480,
                                                          "exe-touchflo-square"}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

// An unwritable screenshot path is one clear line and a failure.
TEST(ScreenshotErrors, UnwritableFileFails) {
  const auto dir = qttest::FreshDir("bad");
  const auto image = NewImage(dir, "today");
  const RunResult run =
      RunExecutable(QUENDAR_EXE, {"--image", image.string(), "--screenshot", (dir / "no" / "such" / "x.png").string()});
  EXPECT_EQ(run.code, 1);
  // One line naming the program, and nothing of Qt's.
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("quendar: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("cannot write the screenshot"), std::string::npos) << lines[0];
}

// Past the file-size limit the save fails as one line, not by SIGXFSZ: an
// existing picture stays as it was, a new name is not left behind, and no
// temporary file stays beside it.
TEST(ScreenshotErrors, AFailedSaveLeavesWhatWasThere) {
  const auto dir = qttest::FreshDir("limit");
  const auto image = NewImage(dir, "today");
  const auto shots = dir / "shots";
  std::filesystem::create_directory(shots);
  { std::ofstream(shots / "old.png", std::ios::binary) << "the picture of yesterday"; }
  for (const char* name : {"old.png", "new.png"}) {
    SCOPED_TRACE(name);
    // One 1024-byte block: far less than a screen's picture.
    const RunResult run = RunExecutable("/bin/sh", {"-c", "ulimit -f 1; exec \"$@\"", "sh", QUENDAR_EXE, "--image",
                                                    image.string(), "--screenshot", (shots / name).string()});
    EXPECT_EQ(run.code, 1);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("quendar: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("cannot write the screenshot"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shots)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"old.png"});
    std::ifstream old(shots / "old.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the picture of yesterday");
  }
}

// On an image older than 5.0 the version box is the first thing that waits
// for the user: the picture shows it, its text goes to stderr, the run fails.
TEST(ScreenshotErrors, AnOldSystemStopsAtItsBox) {
  const auto image = NewImage(qttest::FreshDir("old"), "today", {"--os-version", "4.2"});
  const auto png = qttest::PictureFile("exe-old-system");
  // The zoom changes the window, never the picture.
  const RunResult run = RunExecutable(QUENDAR_EXE, {"--image", image.string(), "--zoom", "3", "--screenshot", png.string()});
  EXPECT_EQ(run.code, 1);
  // The box's text is all that standard error holds.
  EXPECT_EQ(Lines(run.err),
            std::vector<std::string>{"quendar: This application only works on Windows Mobile 5.0 and above."});
  QImage shot(QString::fromStdString(png.string()));
  ASSERT_FALSE(shot.isNull());
  qttest::KeepPicture(png);
  EXPECT_EQ(shot.size(), QSize(480, 640));
  // The box's white panel in the middle of the shaded home screen, no dialog.
  EXPECT_EQ(shot.pixelColor(440, 385), QColor(Qt::white));
  EXPECT_NE(shot.pixelColor(240, 150), QColor(Qt::white));
}

// Qt's notes about the host (here a runtime folder open to others) reach
// standard error only when the environment asks for them.
TEST(ScreenshotErrors, QtsOwnMessagesOnlyWhenAsked) {
  const auto dir = qttest::FreshDir("qtnotes");
  const auto image = test_support::MakeImageIn(dir / "image", "touchflo");
  const auto runtime = dir / "runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms(0755));
  const std::vector<std::string> args = {"--image", image.string(), "--home-screenshot", (dir / "home.png").string()};
  // Qt falls back to a folder of its own in TMPDIR: that is the scratch too.
  const std::vector<std::string> env = {"TMPDIR=" + dir.string(), "XDG_RUNTIME_DIR=" + runtime.string()};
  const RunResult quiet = RunExecutable(QUENDAR_EXE, args, env);
  ASSERT_EQ(quiet.code, 0);
  EXPECT_EQ(Lines(quiet.err), std::vector<std::string>{});
  std::vector<std::string> asking = env;
  asking.push_back("QUENDAR_QT_MESSAGES=1");
  const RunResult noted = RunExecutable(QUENDAR_EXE, args, asking);
  ASSERT_EQ(noted.code, 0);
  bool runtimeNote = false;
  for (const std::string& line : Lines(noted.err)) runtimeNote |= line.find("runtime directory") != std::string::npos;
  EXPECT_TRUE(runtimeNote);
}

}  // namespace
