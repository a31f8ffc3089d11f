// The fields and the drop-down list on the Qt device screen, driven with the
// host's keys and mouse: typing over the selection the dialog made, keys in
// the middle of a text, and the list dropped inside the device's screen.
#include "program_run.h"

#include "image/host_image.h"
#include "windows/host_windows.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qttest::Differences;
using qttest::Driver;

TEST(QtFields, TypingKeysAndTheDroppedListOnTheScreen) {
  qttest::App();
  qttest::Mount(qttest::MakeImage("today"));
  host::qt::QtFrontEnd frontEnd;
  frontEnd.Show();
  Driver d(frontEnd);
  QWidget* window = frontEnd.desktopWindow();
  // The screen shows through the window's zoom view, here at 1 to 1.
  QGraphicsProxyWidget* proxy = frontEnd.screen()->graphicsProxyWidget();
  ASSERT_NE(proxy, nullptr);
  QWidget* view = proxy->scene()->views().first();
  QImage before;
  QRect screenRect;

  d.OnShown("control-1001", [&] {
    // The dialog's first focus selected the whole label: typing replaces it.
    EXPECT_EQ(d.Text("control-1001"), "Calendar");
    before = window->grab().toImage();
    ASSERT_EQ(view->size(), frontEnd.screen()->size());
    screenRect = QRect(view->mapTo(window, QPoint(0, 0)), view->size());
    QTest::keyClicks(frontEnd.screen(), "Mail");
  });
  d.Then("label typed", [&] { return d.Text("control-1001") == "Mail"; }, [&] {
    // Tab to the right label, which the dialog manager selects.
    for (int i = 0; i < 4; ++i) d.Key(Qt::Key_Tab);
    QTest::keyClicks(frontEnd.screen(), "abc");
  });
  d.Then("right label typed", [&] { return d.Text("control-1009") == "abc"; }, [&] {
    EXPECT_EQ(d.Text("control-1001"), "Mail");
    d.Key(Qt::Key_Home);
    d.Key(Qt::Key_Right);
    QTest::keyClicks(frontEnd.screen(), "X");
    d.Key(Qt::Key_Delete);
  });
  d.Then("keys in the middle", [&] { return d.Text("control-1009") == "aXc"; }, [&] { d.Tap("control-1004"); });
  d.OnShown("droppedlist", [&] {
    const QRect list = d.Find("droppedlist")->property("listRect").toRect();
    const RECT work = host::windows::WorkArea();
    EXPECT_TRUE(QRect(work.left, work.top, work.right - work.left, work.bottom - work.top).contains(list))
        << list.x() << "," << list.y() << " " << list.width() << "x" << list.height();
    // Drawn on the screen, nothing outside it: the frame around the screen
    // is as it was, and no window of its own shows besides the device's.
    const QImage shown = window->grab().toImage();
    ASSERT_EQ(shown.size(), before.size());
    EXPECT_EQ(Differences(before, shown, screenRect, false), 0);
    EXPECT_GT(Differences(before, shown, list.translated(screenRect.topLeft()), true), 0);
    for (QWidget* top : QApplication::topLevelWidgets())
      EXPECT_TRUE(!top->isVisible() || top == window || top == frontEnd.screen()) << top->metaObject()->className();
    d.Screenshot("fields-dropped-list");
    d.Key(Qt::Key_Down);
    d.Key(Qt::Key_Return);
  });
  d.Then("picked with the keys", [&] { return !d.Shown("droppedlist") && d.Text("control-1004") == "New Mail"; },
         [&] { d.Key(Qt::Key_F4); });
  d.OnShown("droppedlist", [&] {
    d.Key(Qt::Key_Down);
    d.Key(Qt::Key_Escape);
  });
  d.Then("left with Escape", [&] { return !d.Shown("droppedlist"); }, [&] {
    EXPECT_EQ(d.Text("control-1004"), "New Mail");
    EXPECT_TRUE(d.Shown("control-1001"));  // Escape closed the list, not the dialog
    d.Softkey(1);
  });

  EXPECT_EQ(qttest::RunToEnd(frontEnd, d), 0);
  host::image::UnmountImage();
}

}  // namespace
