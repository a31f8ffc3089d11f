// The real executable's --screenshot on each kind of device image.
#include "driver.h"
#include "executable.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using qttest::Quoted;
using qttest::Shell;

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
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
  const auto dir = qttest::FreshDir(c.file);
  const auto image = dir / "image";
  const std::string exe = QUENDAR_EXE;
  ASSERT_EQ(Shell(exe + " --new-image " + Quoted(image) + " --home-screen " + c.homeScreen + " " + c.extra +
                  " >/dev/null"),
            0);
  const auto png = std::filesystem::path(SCREENSHOT_DIR) / (std::string(c.file) + ".png");
  std::filesystem::remove(png);
  ASSERT_EQ(Shell(exe + " --image " + Quoted(image) + " --screenshot " + Quoted(png)), 0);
  QImage shot(QString::fromStdString(png.string()));
  ASSERT_FALSE(shot.isNull());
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
  const auto image = dir / "image";
  const std::string exe = QUENDAR_EXE;
  ASSERT_EQ(Shell(exe + " --new-image " + Quoted(image) + " --home-screen today >/dev/null"), 0);
  const auto out = dir / "stderr.txt";
  EXPECT_EQ(Shell(exe + " --image " + Quoted(image) + " --screenshot " + Quoted(dir / "no" / "such" / "x.png") +
                  " 2>" + Quoted(out)),
            1);
  // One line naming the program, and nothing of Qt's.
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("quendar: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("cannot write the screenshot"), std::string::npos) << lines[0];
}

// On an image older than 5.0 the version box is the first thing that waits
// for the user: the picture shows it, its text goes to stderr, the run fails.
TEST(ScreenshotErrors, AnOldSystemStopsAtItsBox) {
  const auto dir = qttest::FreshDir("old");
  const auto image = dir / "image";
  const std::string exe = QUENDAR_EXE;
  ASSERT_EQ(Shell(exe + " --new-image " + Quoted(image) + " --home-screen today --os-version 4.2 >/dev/null"), 0);
  const auto out = dir / "stderr.txt";
  const auto png = std::filesystem::path(SCREENSHOT_DIR) / "exe-old-system.png";
  std::filesystem::remove(png);
  // The zoom changes the window, never the picture.
  EXPECT_EQ(Shell("timeout 60 " + exe + " --image " + Quoted(image) + " --zoom 3 --screenshot " + Quoted(png) + " 2>" +
                  Quoted(out)),
            1);
  // The box's text is all that standard error holds.
  EXPECT_EQ(Lines(out), std::vector<std::string>{"quendar: This application only works on Windows Mobile 5.0 and above."});
  QImage shot(QString::fromStdString(png.string()));
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), QSize(480, 640));
  // The box's white panel in the middle of the shaded home screen, no dialog.
  EXPECT_EQ(shot.pixelColor(440, 385), QColor(Qt::white));
  EXPECT_NE(shot.pixelColor(240, 150), QColor(Qt::white));
}

// Qt's notes about the host (here a runtime folder open to others) reach
// standard error only when the environment asks for them.
TEST(ScreenshotErrors, QtsOwnMessagesOnlyWhenAsked) {
  const auto dir = qttest::FreshDir("qtnotes");
  const auto image = dir / "image";
  const std::string exe = QUENDAR_EXE;
  ASSERT_EQ(Shell(exe + " --new-image " + Quoted(image) + " --home-screen touchflo >/dev/null"), 0);
  const auto out = dir / "stderr.txt";
  const auto runtime = dir / "runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms(0755));
  // Qt falls back to a folder of its own in TMPDIR: that is the scratch too.
  const std::string run = "env TMPDIR=" + Quoted(dir) + " XDG_RUNTIME_DIR=" + Quoted(runtime) + " " + exe + " --image " + Quoted(image) +
                          " --home-screenshot " + Quoted(dir / "home.png") + " 2>" + Quoted(out);
  ASSERT_EQ(Shell(run), 0);
  EXPECT_EQ(Lines(out), std::vector<std::string>{});
  ASSERT_EQ(Shell("QUENDAR_QT_MESSAGES=1 " + run), 0);
  bool runtimeNote = false;
  for (const std::string& line : Lines(out)) runtimeNote |= line.find("runtime directory") != std::string::npos;
  EXPECT_TRUE(runtimeNote);
}

}  // namespace
