// The file dialog's filter list on the Qt device screen: it drops inside the
// screen at every zoom, never as a window of its own, and behaves as the
// dialog's own dropped list does (placed over the field, scrolled, picked
// and left with the stylus and the keys).
#include "driver.h"
#include "program_run.h"

#include "filedialog/file_dialog.h"
#include "image/host_image.h"
#include "windows/host_windows.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qttest::Differences;
using qttest::Driver;

QGraphicsView* ViewOf(host::qt::QtFrontEnd& frontEnd) {
  QGraphicsProxyWidget* proxy = frontEnd.screen()->graphicsProxyWidget();
  return proxy && !proxy->scene()->views().isEmpty() ? proxy->scene()->views().first() : nullptr;
}

// A tap on a device pixel, through the zoom view as a user's click comes.
void TapScreen(host::qt::QtFrontEnd& frontEnd, QPoint device) {
  QGraphicsView* view = ViewOf(frontEnd);
  ASSERT_NE(view, nullptr);
  const int zoom = frontEnd.zoom();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, device * zoom + QPoint(zoom / 2, zoom / 2));
}

// Where a shown widget, or a rectangle in it, lies on the device screen.
QRect OnScreen(host::qt::QtFrontEnd& frontEnd, QWidget* widget, QRect inside = {}) {
  if (inside.isNull()) inside = widget->rect();
  return inside.translated(widget->mapTo(frontEnd.screen(), QPoint(0, 0)));
}

QRect ListOnScreen(host::qt::QtFrontEnd& frontEnd, Driver& d) {
  QWidget* list = d.Find("droppedlist");
  return list ? OnScreen(frontEnd, list, list->property("listRect").toRect()) : QRect();
}

QRect WorkArea() {
  const RECT work = host::windows::WorkArea();
  return QRect(work.left, work.top, work.right - work.left, work.bottom - work.top);
}

QStringList Listing(Driver& d) {
  QStringList names;
  if (auto* list = qobject_cast<QListWidget*>(d.Find("filedialog-list")))
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
  return names;
}

class QtFilterList : public ::testing::TestWithParam<int> {};

// Browse, drop the filter list with a tap, look at the whole desktop
// window, pick the second filter with the keys: the listing follows it and
// the file chosen before is no longer chosen.
TEST_P(QtFilterList, DropsInsideTheScreenAndPicksFromTheKeyboard) {
  const int zoom = GetParam();
  qttest::App();
  qttest::Mount(qttest::MakeImage("today"));
  host::qt::QtFrontEnd frontEnd;
  frontEnd.SetZoom(zoom);
  frontEnd.Show();
  Driver d(frontEnd);
  QWidget* window = frontEnd.desktopWindow();
  QImage before;
  QRect screenRect;  // the device screen in the desktop window
  QStringList listed;

  d.OnShown("control-1003", [&] { d.Tap("control-1003"); });
  d.OnShown("filedialog-list", [&] {
    ASSERT_EQ(frontEnd.zoom(), zoom);
    d.OpenFolder(u"\\Windows\\Start Menu\\");
    d.TapListItem("Calendar.lnk");
    listed = Listing(d);
    EXPECT_TRUE(listed.contains("Calendar.lnk"));
    EXPECT_EQ(d.Text("filedialog-filter"), "Shortcut File (*.lnk)");
    QGraphicsView* view = ViewOf(frontEnd);
    screenRect = QRect(view->mapTo(window, QPoint(0, 0)), view->size());
    ASSERT_EQ(screenRect.size(), frontEnd.screen()->size() * zoom);
    before = window->grab().toImage();
    TapScreen(frontEnd, OnScreen(frontEnd, d.Find("filedialog-filter")).center());
  });
  d.OnShown("droppedlist", [&] {
    const QRect list = ListOnScreen(frontEnd, d), field = OnScreen(frontEnd, d.Find("filedialog-filter"));
    EXPECT_TRUE(WorkArea().contains(list)) << list.x() << "," << list.y() << " " << list.width() << "x" << list.height();
    // No room under the field at the foot of the dialog: the list rises from it.
    EXPECT_EQ(list.bottom() + 1, field.top());
    EXPECT_EQ(list.left(), field.left());
    EXPECT_EQ(list.width(), field.width());
    // Drawn on the screen and scaled with it, nothing outside it: the frame
    // is as it was, and no window of its own shows besides the device's.
    const QImage shown = window->grab().toImage();
    ASSERT_EQ(shown.size(), before.size());
    EXPECT_EQ(Differences(before, shown, screenRect, false), 0);
    const QRect zoomed(list.topLeft() * zoom + screenRect.topLeft(), list.size() * zoom);
    EXPECT_GT(Differences(before, shown, zoomed, true), list.width() * zoom);
    for (QWidget* top : QApplication::topLevelWidgets())
      EXPECT_TRUE(!top->isVisible() || top == window || top == frontEnd.screen()) << top->metaObject()->className();
    d.Screenshot("filter-list-zoom-" + std::to_string(zoom));
    d.Key(Qt::Key_Down);
    EXPECT_EQ(d.Text("filedialog-filter"), "Executable File (*.exe)");
    EXPECT_EQ(Listing(d), listed);  // only marked: nothing chosen yet
    d.Key(Qt::Key_Return);
  });
  d.Then("the second filter chosen", [&] { return !d.Shown("droppedlist"); }, [&] {
    EXPECT_EQ(d.Text("filedialog-filter"), "Executable File (*.exe)");
    const QStringList now = Listing(d);
    EXPECT_FALSE(now.contains("Calendar.lnk"));
    EXPECT_TRUE(now.contains("Programs"));  // folders show under every filter
    EXPECT_TRUE(d.Shown("filedialog"));     // Enter chose in the list, not in the dialog
    d.Softkey(0);
  });
  d.OnShown("messagebox", [&] {
    // The file chosen under the other filter went with it.
    EXPECT_EQ(d.Text("messagebox-text"), "Choose a file in the list.");
    d.Softkey(0);
  });
  d.Then("back in the file dialog", [&] { return !d.Shown("messagebox") && d.Shown("filedialog"); },
         [&] { d.Key(Qt::Key_Escape); });
  d.Then("file dialog cancelled", [&] { return !d.Shown("filedialog"); }, [&] { d.Key(Qt::Key_F2); });

  EXPECT_EQ(qttest::RunToEnd(frontEnd, d), 0);
  host::image::UnmountImage();
}

INSTANTIATE_TEST_SUITE_P(Zooms, QtFilterList, ::testing::Values(1, 2),
                         [](const auto& info) { return "Zoom" + std::to_string(info.param); });

// A record of `count` filters, "Kind 1" (*.k1) to "Kind <count>".
struct ManyFilters {
  explicit ManyFilters(int count) {
    for (int i = 1; i <= count; ++i) {
      filter += u"Kind " + QString::number(i).toStdU16String();
      filter.push_back(u'\0');
      filter += u"*.k" + QString::number(i).toStdU16String();
      filter.push_back(u'\0');
    }
    filter.push_back(u'\0');
    record.lStructSize = sizeof(record);
    record.lpstrFilter = filter.c_str();
    record.lpstrFile = file;
    record.nMaxFile = MAX_PATH;
    record.lpstrInitialDir = u"\\";
  }
  std::u16string filter;
  char16_t file[MAX_PATH] = {};
  OPENFILENAMEW record{};
};

// The list's mechanics on a dialog of twelve filters, more than the list
// shows at once: the scroll bar, a tap on an item, a tap outside, a softkey,
// Escape, the keys that open it, and a turn while it is down.
TEST(QtFilterListMechanics, ScrollsPicksAndCloses) {
  qttest::App();
  qttest::Mount(qttest::MakeImage("today"));
  host::qt::QtFrontEnd frontEnd;
  frontEnd.SetZoom(1);
  frontEnd.Show();
  ManyFilters many(12);
  host::FileDialog dialog(many.record, host::FileDialogKind::Open);
  Driver d(frontEnd);
  QRect list;
  int row = 0;  // an item's height
  auto field = [&] { return OnScreen(frontEnd, d.Find("filedialog-filter")); };

  d.OnShown("filedialog-filter", [&] {
    EXPECT_EQ(d.Text("filedialog-filter"), "Kind 1");
    TapScreen(frontEnd, field().center());
  });
  d.OnShown("droppedlist", [&] {
    list = ListOnScreen(frontEnd, d);
    EXPECT_TRUE(WorkArea().contains(list));
    EXPECT_EQ(list.bottom() + 1, field().top());
    // Eight items show of twelve, inside a one-pixel border.
    row = (list.height() - 2) / 8;
    EXPECT_EQ(list.height(), 8 * row + 2);
    // The wheel scrolls it three items a notch.
    d.Wheel("droppedlist", -1);
    EXPECT_EQ(d.Find("droppedlist")->property("topIndex").toInt(), 3);
    d.Wheel("droppedlist", 1);
    EXPECT_EQ(d.Find("droppedlist")->property("topIndex").toInt(), 0);
    // Three taps on the scroll bar's lower arrow, then a tap on the first
    // item shown: the fourth.
    const QPoint arrow(list.right() - 3, list.bottom() - 3);
    for (int i = 0; i < 3; ++i) TapScreen(frontEnd, arrow);
    TapScreen(frontEnd, QPoint(list.left() + 10, list.top() + 1 + row / 2));
  });
  d.Then("picked with a tap", [&] { return !d.Shown("droppedlist"); }, [&] {
    EXPECT_EQ(d.Text("filedialog-filter"), "Kind 4");
    EXPECT_EQ(dialog.filterIndex(), 3u);
    // The scroll bar's upper arrow stops at the top; End reaches the last.
    d.Key(Qt::Key_F4);
    EXPECT_TRUE(d.Shown("droppedlist"));
    for (int i = 0; i < 5; ++i) TapScreen(frontEnd, QPoint(list.right() - 3, list.top() + 3));
    TapScreen(frontEnd, QPoint(list.left() + 10, list.top() + 1 + row / 2));
  });
  d.Then("the first picked", [&] { return !d.Shown("droppedlist"); }, [&] {
    EXPECT_EQ(d.Text("filedialog-filter"), "Kind 1");
    d.Key(Qt::Key_Down, Qt::AltModifier);
    d.Key(Qt::Key_End);
    EXPECT_EQ(d.Text("filedialog-filter"), "Kind 12");
    d.Key(Qt::Key_Escape);  // leaves, choosing nothing
    EXPECT_FALSE(d.Shown("droppedlist"));
    EXPECT_EQ(d.Text("filedialog-filter"), "Kind 1");
    EXPECT_TRUE(d.Shown("filedialog"));
    TapScreen(frontEnd, field().center());
  });
  d.OnShown("droppedlist", [&] {
    // A tap outside the list, on the folder's name, closes it.
    d.Key(Qt::Key_Down);
    TapScreen(frontEnd, OnScreen(frontEnd, d.Find("filedialog-folder")).center());
  });
  d.Then("closed by a tap outside", [&] { return !d.Shown("droppedlist"); }, [&] {
    EXPECT_EQ(d.Text("filedialog-filter"), "Kind 1");
    EXPECT_EQ(dialog.filterIndex(), 0u);
    d.Key(Qt::Key_F4);
  });
  d.OnShown("droppedlist", [&] {
    // Turned, the list stays down, over its field and on the screen.
    d.Key(Qt::Key_F9);
  });
  d.Then("turned", [&] { return frontEnd.screen()->width() == 640 && d.Shown("droppedlist"); }, [&] {
    const QRect turned = ListOnScreen(frontEnd, d);
    EXPECT_TRUE(WorkArea().contains(turned)) << turned.y() << " " << turned.height();
    EXPECT_EQ(turned.bottom() + 1, field().top());
    EXPECT_EQ(turned.width(), field().width());
    d.Key(Qt::Key_F9);
    d.Softkey(0);  // OK closes the list only
  });
  d.Then("closed by a softkey", [&] { return !d.Shown("droppedlist"); }, [&] {
    EXPECT_FALSE(dialog.done());
    d.Softkey(1);
  });
  d.Start();
  EXPECT_TRUE(frontEnd.Run(dialog));
  EXPECT_EQ(d.failure(), "");
  EXPECT_TRUE(d.allDone());
  EXPECT_TRUE(dialog.done());
  EXPECT_FALSE(dialog.accepted());
  host::image::UnmountImage();
}

}  // namespace
