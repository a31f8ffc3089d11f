// The device's home screen on the Qt device screen: the executable's
// --home-screenshot on each kind of image, and a whole run from the dialog
// to the home screen, through the Start menu and a soft reset.
#include "driver.h"
#include "program_run.h"

#include "host/launcher.h"
#include "resources/host_resources.h"
#include "resources/module_resources.h"
#include "system/host_clock.h"
#include "tests/support/app_state_support.h"
#include "tests/support/executable.h"
#include "tests/support/images.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

#include <string>

namespace {

namespace launcher = host::launcher;

struct HomeCase {
  const char* homeScreen;
  bool darkHome;  // the TouchFLO screens are dark, the Today screen light
};

void PrintTo(const HomeCase& c, std::ostream* out) { *out << c.homeScreen; }

class HomeScreenshots : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeScreenshots, TheHomeScreenOfEachKindWithoutTheProgram) {
  const HomeCase& c = GetParam();
  const auto image = test_support::MakeImage(c.homeScreen);
  const auto png = qttest::PictureFile("home-" + std::string(c.homeScreen));
  const test_support::RunResult run =
      test_support::RunExecutable(QUENDAR_EXE, {"--image", image.string(), "--home-screenshot", png.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  QImage shot(QString::fromStdString(png.string()));
  ASSERT_FALSE(shot.isNull());
  qttest::KeepPicture(png);
  ASSERT_EQ(shot.size(), QSize(480, 640));
  // The title bar's blue, the menu bar's dark grey with its two labels, and
  // no dialog's white: the home screen's own picture between them.
  const QColor title = shot.pixelColor(240, 2);
  EXPECT_GT(title.blue(), title.red() + 60);
  EXPECT_LT(shot.pixelColor(300, 637).value(), 60);
  int lightInLabel = 0;
  for (int x = 10; x < 150; ++x)
    if (shot.pixelColor(x, 614).value() > 200) ++lightInLabel;
  EXPECT_GT(lightInLabel, 10) << "the left softkey shows no label";
  const QColor middle = shot.pixelColor(240, 450);
  EXPECT_NE(middle, QColor(Qt::white));
  EXPECT_EQ(middle.value() < 100, c.darkHome) << middle.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachKind, HomeScreenshots,
                         ::testing::Values(HomeCase{"today", false}, HomeCase{"touchflo", true},
                                           HomeCase{"touchflo3d", true}),
                         [](const auto& info) { return std::string(info.param.homeScreen); });

TEST(HomeRun, FromTheDialogToTheHomeScreenAndBackThroughTheStartMenuAndAReset) {
  qttest::App();
  const std::filesystem::path image = qttest::MakeImage("today");
  std::ofstream(image / "files" / "Windows" / "Start Menu" / "Tips & Tricks.lnk") << "9#\"\\x.exe\"";
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(image));
  qttest::ProgramResources resources;

  host::qt::QtFrontEnd frontEnd;
  qttest::Driver d(frontEnd);
  auto homeOnly = [&] { return d.Shown("homescreen") && !d.Shown("control-1001"); };
  d.OnShown("control-1001", [&] {
    EXPECT_EQ(d.Text("titlebar"), "Quendar");
    d.Tap("caption-ok");
  });
  d.Then("home", homeOnly, [&] {
    EXPECT_EQ(d.Find("homescreen")->property("look").toString(), "today");
    EXPECT_EQ(d.Text("softkey-0"), "Calendar");
    EXPECT_EQ(d.Text("softkey-1"), "Contacts");
    QTest::mouseClick(d.Find("titlebar"), Qt::LeftButton, {}, QPoint(8, 8));  // the start mark
  });
  d.OnShown("menu-item-100", [&] {
    EXPECT_EQ(d.Text("menu-item-100"), "Quendar");
    // A name's '&' is shown as such: in Qt's own form of that text it is doubled.
    EXPECT_EQ(d.Text("menu-item-105"), "Tips && Tricks");
    d.Tap("menu-item-100");
  });
  d.OnShown("control-1001", [&] { d.Key(Qt::Key_F12); });
  d.Then("booted again", homeOnly, [&] {
    EXPECT_TRUE(frontEnd.deviceRestarted());
    EXPECT_EQ(d.Text("softkey-0"), "Calendar");
    // Closing the device window ends the emulator.
    frontEnd.desktopWindow()->close();
  });
  d.Start();
  int starts = 0;
  const int code = launcher::RunDevice(frontEnd, &frontEnd, qttest::FreshProgram(&starts), {});
  EXPECT_EQ(code, launcher::kExitOk);
  EXPECT_EQ(d.failure(), "");
  EXPECT_TRUE(d.allDone());
  EXPECT_EQ(starts, 2);
}

// The reset pin while the program's box is up: the box goes with the
// program, the device boots to its home screen alone, and the Start menu
// starts the program afresh.
TEST(HomeRun, AResetWhileABoxIsUpBootsToTheHomeScreen) {
  qttest::App();
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(qttest::MakeImage("touchflo3d")));
  qttest::ProgramResources resources;
  host::qt::QtFrontEnd frontEnd;
  qttest::Driver d(frontEnd);
  auto homeOnly = [&] { return d.Shown("homescreen") && !d.Shown("control-1001") && !d.Shown("messagebox"); };
  d.OnShown("control-1001", [&] { d.Softkey(0); });
  d.OnShown("menu-item-32772", [&] { d.Tap("menu-item-32772"); });  // About
  d.OnShown("messagebox", [&] { d.Key(Qt::Key_F12); });
  d.Then("booted again", homeOnly, [&] {
    EXPECT_TRUE(frontEnd.deviceRestarted());
    EXPECT_EQ(d.Text("softkey-1"), "Contacts");
    QTest::mouseClick(d.Find("titlebar"), Qt::LeftButton, {}, QPoint(8, 8));
  });
  d.OnShown("menu-item-100", [&] { d.Tap("menu-item-100"); });
  d.OnShown("control-1001", [&] {
    EXPECT_FALSE(d.Shown("messagebox"));
    frontEnd.desktopWindow()->close();
  });
  d.Start();
  int starts = 0;
  const int code = launcher::RunDevice(frontEnd, &frontEnd, qttest::FreshProgram(&starts), {});
  EXPECT_EQ(code, launcher::kExitOk);
  EXPECT_EQ(d.failure(), "");
  EXPECT_TRUE(d.allDone());
  EXPECT_EQ(starts, 2);
}

// The TouchFLO screen's large clock is drawn anew when the device clock's
// minute moves on, with nothing else changing.
TEST(HomeRun, TheTouchFloClockMovesOnWithTheDeviceClock) {
  qttest::App();
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(qttest::MakeImage("touchflo")));
  host::clock::SetTimeOfDay(10 * 60 + 5);
  host::qt::QtFrontEnd frontEnd;
  qttest::Driver d(frontEnd);
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  int before = 0;
  QElapsedTimer shown;
  d.OnShown("homescreen", [&] {
    d.Find("homescreen")->installEventFilter(&counter);
    shown.start();
  });
  // Whatever paint was still due has come by then.
  d.Then("settled", [&] { return shown.elapsed() > 300; }, [&] {
    before = counter.paints;
    host::clock::SetTimeOfDay(10 * 60 + 6);
  });
  d.Then("drawn again", [&] { return counter.paints > before; }, [&] { frontEnd.desktopWindow()->close(); });
  qttest::RunHomeScreenToEnd(frontEnd, d);
}

}  // namespace
