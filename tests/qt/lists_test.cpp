// The lists of the Qt device screen as a user meets them: the file dialog's
// list (a selected row drawn where it stood, the scroll bar as wide as the
// window system's at the density, the focus back on Browse after the
// dialog) and the catalogue's dropped list under the mouse wheel.
#include "driver.h"
#include "program_run.h"

#include "host/launcher.h"
#include "image/host_image.h"
#include "tests/support/images.h"
#include "windows/host_windows.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

namespace launcher = host::launcher;
using qttest::Driver;

std::filesystem::path ImageAt(bool qvga) {
  host::image::DeviceInfo info;
  if (qvga) info.screenWidth = 240, info.screenHeight = 320, info.dpi = 96;
  return test_support::MakeImage("today", info);
}

// The first column of `row` in `image` whose colour is not the row's own
// background (its colour at the right end): where the row's drawing starts.
int FirstInk(const QImage& image, const QRect& row) {
  const QRect r = row.intersected(image.rect());
  for (int x = r.left(); x <= r.right() - 4; ++x)
    for (int y = r.top() + 1; y < r.bottom(); ++y)
      if (image.pixel(x, y) != image.pixel(r.right() - 2, y)) return x;
  return -1;
}

HWND HandleOf(QWidget* widget) { return reinterpret_cast<HWND>(widget->property("hwnd").value<quintptr>()); }

class QtLists : public ::testing::TestWithParam<bool> {};  // a QVGA screen at 96 dpi, else VGA at 192

TEST_P(QtLists, TheFileListKeepsItsRowsAndTheFocusComesBack) {
  qttest::App();
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(ImageAt(GetParam())));
  // More shortcuts than the list shows at once.
  for (int i = 0; i < 30; ++i)
    std::ofstream(host::image::FilesRoot() / "Windows" / ("tool" + std::to_string(i) + ".lnk"), std::ios::binary)
        << "18#\\Windows\\calc.exe";
  host::qt::QtFrontEnd frontEnd;
  frontEnd.SetZoom(1);
  frontEnd.Show();
  Driver d(frontEnd);
  d.OnShown("control-1001", [&] { d.Tap("control-1003"); });
  auto list = [&] { return qobject_cast<QListWidget*>(d.Find("filedialog-list")); };
  d.OnShown("filedialog-list", [&] { d.OpenFolder(u"\\Windows\\"); });
  d.Then("the list laid out", [&] { return list() && list()->verticalScrollBar()->isVisible(); }, [&] {
    QListWidget* list = qobject_cast<QListWidget*>(d.Find("filedialog-list"));
    EXPECT_EQ(list->verticalScrollBar()->width(), GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), GetParam() ? 13 : 26);
    // The same row before and after it is chosen: only its colours change.
    QListWidgetItem* item = list->findItems(QStringLiteral("tool7.lnk"), Qt::MatchFixedString).value(0);
    ASSERT_NE(item, nullptr);
    list->scrollToItem(item);
    const QRect row = list->visualItemRect(item);
    const int before = FirstInk(list->viewport()->grab().toImage(), row);
    d.TapListItem(QStringLiteral("tool7.lnk"));
    ASSERT_TRUE(item->isSelected());
    const int after = FirstInk(list->viewport()->grab().toImage(), row);
    EXPECT_GE(before, 0);
    EXPECT_EQ(before, after);
    d.Key(Qt::Key_Escape);
  });
  // Browse had the focus: Space presses it again.
  d.Then("back in the dialog", [&] { return !d.Shown("filedialog") && d.Shown("control-1003"); }, [&] {
    EXPECT_TRUE(d.Find("control-1003")->property("focusRing").toBool());
    d.Key(Qt::Key_Space);
  });
  d.OnShown("filedialog-list", [&] { d.Key(Qt::Key_Escape); });
  d.Then("and back again", [&] { return !d.Shown("filedialog") && d.Shown("control-1003"); },
         [&] { d.Key(Qt::Key_F2); });
  EXPECT_EQ(qttest::RunToEnd(frontEnd, d), 0);
}

// The wheel over the dropped catalogue scrolls it three items a notch, its
// thumb with it; the item marked stays.
TEST_P(QtLists, TheWheelScrollsTheDroppedCatalogue) {
  qttest::App();
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(ImageAt(GetParam())));
  host::qt::QtFrontEnd frontEnd;
  frontEnd.SetZoom(1);
  frontEnd.Show();
  Driver d(frontEnd);
  HWND combo = nullptr;
  RECT thumb{};
  int highlight = -1;
  auto info = [&] { return host::windows::GetWindowInfo(combo).value_or(host::windows::WindowInfo{}); };
  d.OnShown("control-1004", [&] {
    combo = HandleOf(d.Find("control-1004"));
    d.Tap("control-1004");
  });
  d.OnShown("droppedlist", [&] {
    ASSERT_GT(info().items.size(), static_cast<size_t>(info().visibleItems) + 3) << "the catalogue should scroll";
    EXPECT_EQ(info().topIndex, 0);
    thumb = info().thumb;
    highlight = info().highlight;
    d.Wheel("droppedlist", -1);
  });
  d.Then("scrolled down", [&] { return info().topIndex == 3; }, [&] {
    EXPECT_GT(info().thumb.top, thumb.top);
    EXPECT_EQ(info().thumb.bottom - info().thumb.top, thumb.bottom - thumb.top);
    EXPECT_EQ(info().highlight, highlight);
    EXPECT_TRUE(info().dropped);
    d.Wheel("droppedlist", 1);
  });
  d.Then("scrolled back", [&] { return info().topIndex == 0; }, [&] {
    EXPECT_TRUE(host::windows::operator==(info().thumb, thumb));
    d.Wheel("droppedlist", 40);  // far past the top: it stops there
  });
  d.Then("still at the top", [&] { return !frontEnd.inputPending(); }, [&] {
    EXPECT_EQ(info().topIndex, 0);
    d.Key(Qt::Key_Escape);
  });
  d.Then("closed", [&] { return !d.Shown("droppedlist"); }, [&] { d.Key(Qt::Key_F2); });
  EXPECT_EQ(qttest::RunToEnd(frontEnd, d), 0);
}

INSTANTIATE_TEST_SUITE_P(Densities, QtLists, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Qvga96" : "Vga192"); });

}  // namespace
