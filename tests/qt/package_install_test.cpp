// A provisioning package on the Qt device screen: copied into \My Documents,
// opened from File Explorer in the Start menu's Programs, its result in the
// device's box over File Explorer, and the home screen showing the new
// labels after a soft reset, not before.
#include "driver.h"
#include "program_run.h"

#include "host/launcher.h"
#include "resources/module_resources.h"
#include "tests/support/app_state_support.h"
#include "tests/support/executable.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace launcher = host::launcher;

// A row of the Start menu or its Programs, by the text it shows.
QPushButton* MenuRow(const QString& text) {
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* button = qobject_cast<QPushButton*>(widget);
    if (button && button->isVisible() && button->objectName().startsWith("menu-item-") && button->text().startsWith(text))
      return button;
  }
  return nullptr;
}

TEST(PackageOnTheDevice, OpenedFromFileExplorerItInstallsAndASoftResetShowsIt) {
  qttest::App();
  const auto image = qttest::MakeImage("touchflo3d");
  const auto source = qttest::FreshDir("package-source") / "source";
  const std::string exe = QUENDAR_EXE;
  const std::string from = source.string();
  const std::vector<std::vector<std::string>> steps = {
      {"--new-image", from, "--home-screen", "touchflo3d"},
      {"softkeys", "set", "left", "--label", "Mail", "--target", "\\Windows\\tmail.exe", "--image", from},
      {"softkeys", "set", "right", "--label", "Notes", "--target", "\\Windows\\notes.exe", "--image", from},
      {"softkeys", "package", "--output", (image / "files" / "My Documents" / "remap.cab").string(), "--image", from},
  };
  for (const auto& step : steps) {
    const test_support::RunResult run = test_support::RunExecutable(exe, step);
    ASSERT_EQ(run.code, 0) << step[0] << " " << step[1] << ": " << run.err;
  }
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(image));
  const qttest::ProgramResources resources;

  host::qt::QtFrontEnd frontEnd;
  qttest::Driver d(frontEnd);
  auto homeOnly = [&] { return d.Shown("homescreen") && !d.Shown("control-1001") && !d.Shown("messagebox") &&
                               !d.Shown("filedialog"); };
  d.OnShown("control-1001", [&] { d.Tap("caption-ok"); });
  d.Then("home", homeOnly, [&] {
    EXPECT_EQ(d.Text("softkey-0"), "Phone");
    QTest::mouseClick(d.Find("titlebar"), Qt::LeftButton, {}, QPoint(8, 8));  // the start mark
  });
  d.Then("Programs", [&] { return MenuRow("Programs") != nullptr; },
         [&] { QTest::mouseClick(MenuRow("Programs"), Qt::LeftButton); });
  d.Then("File Explorer", [&] { return MenuRow("File Explorer") != nullptr; },
         [&] { QTest::mouseClick(MenuRow("File Explorer"), Qt::LeftButton); });
  d.OnShown("filedialog", [&] {
    EXPECT_EQ(d.Text("titlebar"), "File Explorer");
    EXPECT_EQ(d.Text("filedialog-folder"), "\\My Documents\\");
    d.TapListItem("remap.cab");  // one tap opens it
  });
  d.OnShown("messagebox", [&] {
    EXPECT_EQ(d.Text("messagebox-text"), "Installation of remap.cab was successful.");
    EXPECT_TRUE(d.Shown("filedialog")) << "the box is over File Explorer";
    d.Screenshot("package-installed");
    d.Key(Qt::Key_F1);
  });
  // File Explorer comes back where it was; closing it shows the home screen,
  // which has not read the registry again.
  d.Then("explorer again", [&] { return d.Shown("filedialog") && !d.Shown("messagebox"); },
         [&] { d.Softkey(1); });
  d.Then("home unchanged", homeOnly, [&] {
    EXPECT_EQ(d.Text("softkey-0"), "Phone");
    d.Key(Qt::Key_F12);
  });
  d.Then("booted again", [&] { return frontEnd.deviceRestarted() && homeOnly(); }, [&] {
    EXPECT_EQ(d.Text("softkey-0"), "Mail");
    EXPECT_EQ(d.Text("softkey-1"), "Notes");
    d.Screenshot("package-after-reset");
    frontEnd.desktopWindow()->close();
  });
  d.Start();
  const int code = launcher::RunDevice(frontEnd, &frontEnd, qttest::FreshProgram(), {});
  EXPECT_EQ(code, launcher::kExitOk);
  EXPECT_EQ(d.failure(), "");
  EXPECT_TRUE(d.allDone());
}

}  // namespace
