// The device in the hands of a keyboard user: the desktop's Start keys open
// the Start menu over whatever runs (the home screen, File Explorer, a box),
// the arrows and Enter move through menus and File Explorer, and the whole
// round trip from the program to a package and a soft reset needs no mouse.
#include "driver.h"
#include "program_run.h"

#include "host/launcher.h"
#include "tests/support/executable.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace launcher = host::launcher;
using qttest::Driver;

// The uppermost menu shown, or null.
QWidget* TopMenu(host::qt::QtFrontEnd& frontEnd) {
  QWidget* top = nullptr;
  for (QWidget* menu : frontEnd.screen()->findChildren<QWidget*>(QStringLiteral("menu")))
    if (menu->isVisibleTo(frontEnd.screen())) top = menu;
  return top;
}

// The text of the uppermost menu's marked row, or empty.
QString Marked(host::qt::QtFrontEnd& frontEnd) {
  QWidget* menu = TopMenu(frontEnd);
  if (!menu) return {};
  for (QPushButton* row : menu->findChildren<QPushButton*>())
    if (row->property("highlighted").toBool()) return row->property("label").toString();
  return {};
}

// The uppermost menu shows a row of that text.
bool HasRow(host::qt::QtFrontEnd& frontEnd, const QString& text) {
  QWidget* menu = TopMenu(frontEnd);
  if (!menu) return false;
  for (QPushButton* row : menu->findChildren<QPushButton*>())
    if (row->property("label").toString() == text) return true;
  return false;
}

// `upper` is drawn over `lower`: both children of the screen, or inside one.
bool Over(host::qt::QtFrontEnd& frontEnd, QWidget* upper, QWidget* lower) {
  auto onScreen = [&](QWidget* w) {
    while (w && w->parentWidget() != frontEnd.screen()) w = w->parentWidget();
    return w;
  };
  const QObjectList& children = frontEnd.screen()->children();
  return children.indexOf(onScreen(upper)) > children.indexOf(onScreen(lower));
}

// Keys only: the program's Exit, the Start menu to Programs and File
// Explorer, the Start menu over File Explorer starting the program above it,
// the package opened with Enter, the Start menu over its box, and a soft
// reset that shows the package's labels.
TEST(KeyboardRoundTrip, FromTheProgramToAPackageAndASoftResetWithKeysOnly) {
  qttest::App();
  const auto image = qttest::MakeImage("touchflo3d");
  const auto source = qttest::FreshDir("keyboard-source") / "source";
  const std::string exe = QUENDAR_EXE, from = source.string();
  const std::vector<std::vector<std::string>> steps = {
      {"--new-image", from, "--home-screen", "touchflo3d"},
      {"softkeys", "set", "left", "--label", "Mail", "--target", "\\Windows\\tmail.exe", "--image", from},
      {"softkeys", "package", "--output", (image / "files" / "My Documents" / "remap.cab").string(), "--image", from},
  };
  for (const auto& step : steps) {
    const test_support::RunResult run = test_support::RunExecutable(exe, step);
    ASSERT_EQ(run.code, 0) << step[0] << ": " << run.err;
  }
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(image));
  const qttest::ProgramResources resources;
  host::qt::QtFrontEnd frontEnd;
  Driver d(frontEnd);
  auto homeOnly = [&] {
    return d.Shown("homescreen") && !d.Shown("control-1001") && !d.Shown("messagebox") && !d.Shown("filedialog") &&
           !TopMenu(frontEnd);
  };
  auto explorerOnTop = [&] { return d.Shown("filedialog") && !d.Shown("control-1001") && !TopMenu(frontEnd); };
  d.OnShown("control-1001", [&] { d.Key(Qt::Key_F2); });  // Exit
  d.Then("home", homeOnly, [&] {
    EXPECT_EQ(d.Text("softkey-0"), "Phone");
    d.Key(Qt::Key_Escape, Qt::ControlModifier);
  });
  d.Then("the Start menu", [&] { return TopMenu(frontEnd) != nullptr; }, [&] {
    d.Key(Qt::Key_Up);  // round to the last row
    EXPECT_EQ(Marked(frontEnd), QStringLiteral("Programs  \u25b8"));
    d.Key(Qt::Key_Return);
  });
  d.Then("Programs", [&] { return HasRow(frontEnd, "File Explorer"); }, [&] {
    d.Key(Qt::Key_Down);
    EXPECT_EQ(Marked(frontEnd), "File Explorer");
    d.Key(Qt::Key_Return);
  });
  d.OnShown("filedialog", [&] {
    EXPECT_EQ(d.Text("titlebar"), "File Explorer");
    d.Key(Qt::Key_Escape, Qt::ControlModifier);  // the Start menu over File Explorer
  });
  d.Then("the Start menu over File Explorer", [&] { return TopMenu(frontEnd) != nullptr; }, [&] {
    EXPECT_TRUE(d.Shown("filedialog"));
    d.Key(Qt::Key_Down);
    EXPECT_EQ(Marked(frontEnd), "Quendar");
    d.Key(Qt::Key_Return);
  });
  d.Then("the program over File Explorer", [&] { return d.Shown("control-1001") && !TopMenu(frontEnd); }, [&] {
    EXPECT_TRUE(Over(frontEnd, d.Find("control-1001"), d.Find("filedialog")));
    EXPECT_EQ(d.Text("titlebar"), "Quendar");
    d.Key(Qt::Key_F2);  // the program takes the keys: Exit
  });
  d.Then("File Explorer again", explorerOnTop, [&] {
    EXPECT_EQ(d.Text("titlebar"), "File Explorer");
    for (int i = 0; i < 3; ++i) d.Key(Qt::Key_Down);  // My Pictures, Personal, remap.cab
    d.Key(Qt::Key_Return);
  });
  d.OnShown("messagebox", [&] {
    EXPECT_EQ(d.Text("messagebox-text"), "Installation of remap.cab was successful.");
    d.Key(Qt::Key_Menu);  // the Start menu over the box, and Ctrl+Esc closes it
  });
  d.Then("the Start menu over the box", [&] { return TopMenu(frontEnd) != nullptr; }, [&] {
    EXPECT_TRUE(d.Shown("messagebox"));
    d.Key(Qt::Key_Escape, Qt::ControlModifier);
  });
  d.Then("the box again", [&] { return !TopMenu(frontEnd) && d.Shown("messagebox"); },
         [&] { d.Key(Qt::Key_Return); });
  d.Then("File Explorer after the box", [&] { return explorerOnTop() && !d.Shown("messagebox"); },
         [&] { d.Key(Qt::Key_Escape); });
  d.Then("home again", homeOnly, [&] {
    EXPECT_EQ(d.Text("softkey-0"), "Phone");  // as on the device, only a reset shows it
    d.Key(Qt::Key_F12);
  });
  d.Then("booted again", [&] { return frontEnd.deviceRestarted() && homeOnly(); }, [&] {
    EXPECT_EQ(d.Text("softkey-0"), "Mail");
    // Super alone opens the Start menu on its release.
    d.Key(Qt::Key_Super_L);
  });
  d.Then("the Start menu from Super", [&] { return TopMenu(frontEnd) != nullptr; },
         [&] { d.Key(Qt::Key_Escape); });
  d.Then("closed", homeOnly, [&] { frontEnd.desktopWindow()->close(); });
  d.Start();
  int starts = 0;
  EXPECT_EQ(launcher::RunDevice(frontEnd, &frontEnd, qttest::FreshProgram(&starts), {}), launcher::kExitOk);
  EXPECT_EQ(d.failure(), "");
  EXPECT_TRUE(d.allDone());
  EXPECT_EQ(starts, 2);
}

}  // namespace
