// The device shell on the Qt screen: the Today screen's title bar, the Start
// menu from the home screen and over a program, and texts of the user's own
// (file names, registry labels) shown as they stand, shortened with an
// ellipsis where they are too long.
#include "driver.h"
#include "program_run.h"

#include "host/launcher.h"
#include "image/host_image.h"
#include "system/host_clock.h"
#include "windows/host_windows.h"
#include "tests/support/app_state_support.h"
#include "tests/support/images.h"

#include <winreg.h>

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

namespace launcher = host::launcher;
using qttest::Driver;

const char16_t kLeftKey[] = u"Software\\Microsoft\\Today\\Keys\\112";
const char16_t kRightKey[] = u"Software\\Microsoft\\Today\\Keys\\113";
const QString kLongLabel = QStringLiteral("Pictures & Videos of the whole family");
// A shortcut's name longer than any screen is wide.
const char kLongName[] = "Zz the longest name that a shortcut in the Start menu ever had.lnk";

void SetString(HKEY root, const char16_t* key, const char16_t* name, const std::u16string& value) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, 0, nullptr, &opened, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(opened);
}

// The rows of the uppermost menu shown, top to bottom: the text each shows
// (its "label") and its button.
std::vector<std::pair<QString, QPushButton*>> MenuRows(host::qt::QtFrontEnd& frontEnd) {
  QList<QWidget*> menus;
  for (QWidget* menu : frontEnd.screen()->findChildren<QWidget*>(QStringLiteral("menu")))
    if (menu->isVisibleTo(frontEnd.screen())) menus << menu;
  std::vector<std::pair<QString, QPushButton*>> rows;
  if (menus.isEmpty()) return rows;
  for (QPushButton* button : menus.last()->findChildren<QPushButton*>())
    if (button->objectName().startsWith(QStringLiteral("menu-item-")))
      rows.push_back({button->property("label").toString(), button});
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second->y() < b.second->y(); });
  return rows;
}

QPushButton* Row(host::qt::QtFrontEnd& frontEnd, const QString& label) {
  for (const auto& [text, button] : MenuRows(frontEnd))
    if (text.startsWith(label)) return button;
  return nullptr;
}

// What a button draws: its text with Qt's "&&" as the one "&" it is.
QString Drawn(QWidget* widget) { return qobject_cast<QPushButton*>(widget)->text().replace("&&", "&"); }

void TapStartMark(Driver& d) { QTest::mouseClick(d.Find("titlebar"), Qt::LeftButton, {}, QPoint(8, 8)); }

class QtStartMenu : public ::testing::TestWithParam<bool> {};  // a QVGA screen, else VGA

// The Today screen's bar says "Start" with the device clock's time; a long
// softkey label from the registry keeps its "&" and ends in an ellipsis; the
// Start menu lists "A" before "A b" and shows "Pictures & Videos" whole.
TEST_P(QtStartMenu, TheTodayTitleBarAndTextsAsTheyStand) {
  qttest::App();
  host::image::DeviceInfo info;
  if (GetParam()) info.screenWidth = 240, info.screenHeight = 320, info.dpi = 96;
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(test_support::MakeImage("today", info)));
  SetString(HKEY_CURRENT_USER, kLeftKey, nullptr, kLongLabel.toStdU16String());
  SetString(HKEY_CURRENT_USER, kRightKey, nullptr, u"R & D");
  for (const char* name : {"A b.lnk", "A.lnk", kLongName})
    std::ofstream(host::image::FilesRoot() / "Windows" / "Start Menu" / name, std::ios::binary) << "18#\\Windows\\calc.exe";
  host::clock::SetTimeOfDay(9 * 60 + 5);
  qttest::ProgramResources resources;

  host::qt::QtFrontEnd frontEnd;
  frontEnd.SetZoom(1);
  Driver d(frontEnd);
  d.OnShown("homescreen", [&] {
    EXPECT_EQ(d.Text("titlebar"), "Start");
    EXPECT_EQ(d.Find("titlebar")->property("clock").toString(), "9:05");
    QWidget* key = d.Find("softkey-0");
    EXPECT_EQ(key->property("label").toString(), kLongLabel);
    const QString drawn = Drawn(key);
    EXPECT_TRUE(drawn.startsWith("Pictures")) << drawn.toStdString();
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_FALSE(drawn.chopped(1).endsWith(QChar(' '))) << drawn.toStdString();  // "Pictures…", not "Pictures …"
    // Inside the key, short of the input panel's key in the middle.
    EXPECT_LE(key->x() + key->fontMetrics().horizontalAdvance(drawn), frontEnd.screen()->width() / 2);
    EXPECT_EQ(Drawn(d.Find("softkey-1")), "R & D");
    d.Screenshot(GetParam() ? "start-today-qvga" : "start-today-vga");
    host::clock::SetTimeOfDay(9 * 60 + 6);
  });
  d.Then("the minute moved on", [&] { return d.Find("titlebar")->property("clock").toString() == "9:06"; },
         [&] { TapStartMark(d); });
  d.Then("the Start menu", [&] { return !MenuRows(frontEnd).empty(); }, [&] {
    std::vector<QString> labels;
    for (const auto& [label, button] : MenuRows(frontEnd)) labels.push_back(label);
    ASSERT_GE(labels.size(), 4u);
    EXPECT_EQ(std::vector<QString>(labels.begin(), labels.begin() + 4),
              (std::vector<QString>{"Quendar", "A", "A b", "Calendar"}));
    // The longest ends in an ellipsis inside the padding of its row, and
    // the menu stays on the screen.
    QPushButton* longest = Row(frontEnd, "Zz");
    ASSERT_NE(longest, nullptr);
    const QString drawn = Drawn(longest);
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    const int padding = host::windows::GetScreen().dpi / 96 * 8;  // the row's own, at each side
    EXPECT_LE(longest->fontMetrics().horizontalAdvance(drawn), longest->width() - 2 * padding);
    const QRect row(longest->mapTo(frontEnd.screen(), QPoint(0, 0)), longest->size());
    EXPECT_TRUE(frontEnd.screen()->rect().contains(row));
    ASSERT_NE(Row(frontEnd, "Programs"), nullptr);
    d.Tap(Row(frontEnd, "Programs")->objectName());
  });
  d.Then("the Programs menu", [&] { return Row(frontEnd, "Pictures") != nullptr; }, [&] {
    QPushButton* row = Row(frontEnd, "Pictures");
    EXPECT_EQ(row->property("label").toString(), "Pictures & Videos");
    // Whole, or on a narrow screen cut short with an ellipsis.
    const QString drawn = Drawn(row);
    EXPECT_TRUE(drawn == "Pictures & Videos" || (drawn.startsWith("Pictures & V") && drawn.endsWith(QChar(0x2026))))
        << drawn.toStdString();
    EXPECT_LE(row->fontMetrics().horizontalAdvance(drawn), row->width());
    d.Screenshot(GetParam() ? "start-programs-qvga" : "start-programs-vga");
    d.Key(Qt::Key_Escape);
  });
  d.Then("back in the Start menu", [&] { return Row(frontEnd, "Pictures") == nullptr && Row(frontEnd, "A b"); },
         [&] { d.Key(Qt::Key_Escape); });
  d.Then("closed", [&] { return MenuRows(frontEnd).empty(); }, [&] { frontEnd.desktopWindow()->close(); });
  qttest::RunHomeScreenToEnd(frontEnd, d);
}

INSTANTIATE_TEST_SUITE_P(Screens, QtStartMenu, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Qvga" : "Vga"); });

// The Start mark opens the Start menu over the program too; choosing the
// program there keeps the one that runs, another entry opens over it.
TEST(QtStartMenuOverAProgram, OpensAndChoosingTheProgramStartsNoSecond) {
  qttest::App();
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(qttest::MakeImage("touchflo")));
  qttest::ProgramResources resources;
  host::qt::QtFrontEnd frontEnd;
  Driver d(frontEnd);
  d.OnShown("control-1001", [&] {
    EXPECT_EQ(d.Text("titlebar"), "Quendar");
    TapStartMark(d);
  });
  d.Then("the Start menu over the dialog", [&] { return Row(frontEnd, "Quendar") != nullptr; }, [&] {
    EXPECT_TRUE(d.Shown("control-1001"));
    d.Tap(Row(frontEnd, "Quendar")->objectName());
  });
  d.Then("back in the dialog", [&] { return MenuRows(frontEnd).empty() && d.Shown("control-1001"); }, [&] {
    EXPECT_EQ(d.Text("titlebar"), "Quendar");
    TapStartMark(d);
  });
  d.Then("the Start menu again", [&] { return Row(frontEnd, "Calendar") != nullptr; },
         [&] { d.Tap(Row(frontEnd, "Calendar")->objectName()); });
  d.OnShown("messagebox", [&] {
    EXPECT_TRUE(d.Text("messagebox-text").startsWith("poutlook was started")) << d.Text("messagebox-text").toStdString();
    d.Key(Qt::Key_Return);
  });
  d.Then("the dialog again", [&] { return !d.Shown("messagebox") && d.Shown("control-1001"); },
         [&] { d.Key(Qt::Key_F2); });
  d.Then("home", [&] { return d.Shown("homescreen") && !d.Shown("control-1001"); },
         [&] { frontEnd.desktopWindow()->close(); });
  d.Start();
  frontEnd.Show();
  int starts = 0;
  const int code = launcher::RunDevice(frontEnd, &frontEnd, qttest::FreshProgram(&starts), {});
  EXPECT_EQ(code, launcher::kExitOk);
  EXPECT_EQ(d.failure(), "");
  EXPECT_TRUE(d.allDone());
  EXPECT_EQ(starts, 1);
}

// The Start mark opens the Start menu over File Explorer and over a box as
// well, and a tap on it while the menu is open closes it.
TEST(QtStartMenuOverEveryScreen, TheMarkOpensItOverFileExplorerAndABox) {
  qttest::App();
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(qttest::MakeImage("today")));
  qttest::ProgramResources resources;
  host::qt::QtFrontEnd frontEnd;
  Driver d(frontEnd);
  auto menuOpen = [&] { return !MenuRows(frontEnd).empty(); };
  d.OnShown("homescreen", [&] { TapStartMark(d); });
  d.Then("the Start menu", [&] { return Row(frontEnd, "Programs") != nullptr; },
         [&] { d.Tap(Row(frontEnd, "Programs")->objectName()); });
  d.Then("Programs", [&] { return Row(frontEnd, "File Explorer") != nullptr; },
         [&] { d.Tap(Row(frontEnd, "File Explorer")->objectName()); });
  d.Then("File Explorer", [&] { return d.Shown("filedialog") && !menuOpen(); }, [&] { TapStartMark(d); });
  d.Then("the Start menu over File Explorer", menuOpen, [&] {
    EXPECT_TRUE(d.Shown("filedialog"));
    TapStartMark(d);  // closes it
  });
  d.Then("File Explorer again", [&] { return d.Shown("filedialog") && !menuOpen(); },
         [&] { d.TapListItem("Personal", true); });
  d.Then("Personal", [&] { return d.Text("filedialog-folder") == "\\My Documents\\Personal\\"; },
         [&] { d.TapListItem("Welcome.txt"); });
  d.OnShown("messagebox", [&] { TapStartMark(d); });
  d.Then("the Start menu over the box", menuOpen, [&] {
    EXPECT_TRUE(d.Shown("messagebox"));
    d.Tap(Row(frontEnd, "Calendar")->objectName());
  });
  d.Then("a box over the box", [&] {
    int boxes = 0;
    for (QWidget* box : frontEnd.screen()->findChildren<QWidget*>(QStringLiteral("messagebox")))
      if (box->isVisibleTo(frontEnd.screen())) ++boxes;
    return !menuOpen() && boxes == 2;
  }, [&] { frontEnd.desktopWindow()->close(); });
  qttest::RunHomeScreenToEnd(frontEnd, d);
}

}  // namespace
