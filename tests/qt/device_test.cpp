// The device screen in a person's hands: the hardware keys, turning the
// screen whatever is shown, the zoom, and the drawing of a program without
// the high-resolution marker. Whole runs on the Qt front end.
#include "driver.h"
#include "program_run.h"

#include "host/launcher.h"

#include "frontend/frontend.h"
#include "icons/device_icons.h"
#include "resources/host_resources.h"
#include "windows/host_windows.h"

#include "tests/support/executable.h"
#include "tests/support/images.h"

#include <windows.h>

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QIcon>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qttest::App;
using qttest::Driver;
using qttest::MakeImage;
using qttest::Mount;
using qttest::RunToEnd;

// The view that shows the device screen at the zoom.
QGraphicsView* ViewOf(host::qt::QtFrontEnd& frontEnd) {
  QGraphicsProxyWidget* proxy = frontEnd.screen()->graphicsProxyWidget();
  return proxy && !proxy->scene()->views().isEmpty() ? proxy->scene()->views().first() : nullptr;
}

bool Held(Driver& d, int softkey) {
  QWidget* key = d.Find(QStringLiteral("softkey-%1").arg(softkey));
  return key && key->property("held").toBool();
}

TEST(QtDevice, SoftkeysFromTheKeyboard) {
  App();
  Mount(MakeImage("today"));
  host::qt::QtFrontEnd frontEnd;
  frontEnd.Show();
  Driver d(frontEnd);
  d.OnShown("control-1001", [&] { d.Key(Qt::Key_F1); });
  d.OnShown("menu", [&] {
    // Both labels stay; the key of the open menu is held down.
    EXPECT_EQ(d.Text("softkey-0"), "Menu");
    EXPECT_EQ(d.Text("softkey-1"), "Exit");
    EXPECT_TRUE(Held(d, 0));
    EXPECT_FALSE(Held(d, 1));
    d.Screenshot("keys-menu-open");
    d.Key(Qt::Key_F1);  // a second press closes it
  });
  d.Then("menu closed by its key", [&] { return !d.Shown("menu"); }, [&] {
    EXPECT_FALSE(Held(d, 0));
    EXPECT_EQ(d.Text("softkey-0"), "Menu");
    EXPECT_TRUE(d.Shown("control-1001"));
    d.Softkey(0);  // and a tap on the held key closes it too
  });
  d.OnShown("menu", [&] { d.Softkey(0); });
  d.Then("menu closed by a tap", [&] { return !d.Shown("menu"); }, [&] { d.Tap("control-1008"); });
  d.OnShown("bubble", [&] {
    EXPECT_EQ(d.Text("softkey-0"), "OK");
    d.Key(Qt::Key_F1);
  });
  d.Then("bubble dismissed", [&] { return !d.Shown("bubble"); }, [&] { d.Key(Qt::Key_F1); });
  d.OnShown("menu", [&] { d.Tap("menu-item-32772"); });
  d.OnShown("messagebox", [&] {
    EXPECT_TRUE(d.Text("messagebox-text").startsWith("Version"));
    d.Key(Qt::Key_F1);
  });
  d.Then("about answered", [&] { return !d.Shown("messagebox"); }, [&] { d.Key(Qt::Key_F2); });  // Exit
  EXPECT_EQ(RunToEnd(frontEnd, d), 0);
  EXPECT_FALSE(frontEnd.deviceRestarted());
}

TEST(QtDevice, TurnsAtOnceUnderAMenuABoxAndTheFileDialog) {
  App();
  Mount(MakeImage("today"));
  host::qt::QtFrontEnd frontEnd;
  frontEnd.Show();
  Driver d(frontEnd);
  auto turned = [&](QSize size, const char* shown) { return frontEnd.Grab().size() == size && d.Shown(shown); };
  int margin = 0;
  d.OnShown("control-1001", [&] {
    margin = d.Find("control-1005")->x();
    d.Key(Qt::Key_F1);
  });
  d.OnShown("menu", [&] { d.Key(Qt::Key_F9); });
  d.Then("landscape under the menu", [&] { return turned({640, 480}, "menu"); }, [&] {
    // The menu stays on the bar, the dialog laid out for the new width.
    const QRect panel = d.Find("menu")->findChild<QWidget*>("panel")->geometry().translated(d.Find("menu")->pos());
    EXPECT_EQ(panel.bottom() + 1, 480 - 52);
    EXPECT_EQ(panel.left(), 0);
    EXPECT_EQ(d.Find("control-1005")->geometry().right() + 1, 640 - margin);
    EXPECT_TRUE(Held(d, 0));
    d.Screenshot("turn-menu");
    d.Tap("menu-item-32772");
  });
  d.OnShown("messagebox", [&] {
    EXPECT_EQ(frontEnd.Grab().size(), QSize(640, 480));
    d.Key(Qt::Key_R, Qt::ControlModifier);
  });
  d.Then("portrait under the box", [&] { return turned({480, 640}, "messagebox"); }, [&] {
    // The full-screen dialog had its WM_SIZE while the box was up.
    EXPECT_EQ(d.Find("control-1005")->geometry().right() + 1, 480 - margin);
    EXPECT_EQ(d.Find("messagebox")->width(), 480);
    d.Screenshot("turn-box");
    d.Key(Qt::Key_F1);
  });
  d.Then("box answered", [&] { return !d.Shown("messagebox"); }, [&] { d.Tap("control-1003"); });
  d.OnShown("filedialog-list", [&] { d.Key(Qt::Key_F9); });
  d.Then("landscape under the file dialog", [&] { return turned({640, 480}, "filedialog-list"); }, [&] {
    EXPECT_EQ(d.Find("filedialog")->width(), 640);
    EXPECT_EQ(d.Find("filedialog-list")->geometry().right(), 640 - d.Find("filedialog-list")->x() - 1);
    d.Screenshot("turn-filedialog");
    d.Key(Qt::Key_Escape);
  });
  d.Then("file dialog cancelled", [&] { return !d.Shown("filedialog"); }, [&] {
    // Nothing turns afterwards, unasked.
    EXPECT_EQ(frontEnd.Grab().size(), QSize(640, 480));
    EXPECT_EQ(d.Find("control-1005")->geometry().right() + 1, 640 - margin);
    d.Key(Qt::Key_F2);
  });
  EXPECT_EQ(RunToEnd(frontEnd, d), 0);
}

TEST(QtDevice, ZoomShowsWholePixelsAndTapsLandOnTheDevice) {
  App();
  Mount(MakeImage("today"));
  host::qt::QtFrontEnd frontEnd;
  frontEnd.SetZoom(2);
  frontEnd.Show();
  Driver d(frontEnd);
  d.OnShown("control-1001", [&] {
    QGraphicsView* view = ViewOf(frontEnd);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frontEnd.zoom(), 2);
    EXPECT_EQ(view->size(), QSize(960, 1280));
    // Each device pixel a 2 x 2 square of the same colour: no smoothing.
    const QImage device = frontEnd.Grab().convertToFormat(QImage::Format_RGB32);
    const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(960, 1280));
    EXPECT_EQ(shown, device.scaled(960, 1280, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // A tap at twice the Browse button's place reaches the Browse button.
    QWidget* browse = d.Find("control-1003");
    const QPoint at = browse->mapTo(frontEnd.screen(), browse->rect().center()) * 2;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  });
  d.OnShown("filedialog-list", [&] {
    EXPECT_EQ(d.Text("titlebar"), "Select Target File");
    EXPECT_EQ(frontEnd.Grab().size(), QSize(480, 640));  // device pixels, whatever the zoom
    d.Key(Qt::Key_Escape);
  });
  d.Then("zoom keys", [&] { return !d.Shown("filedialog"); }, [&] {
    d.Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(frontEnd.zoom(), 1);
    EXPECT_EQ(ViewOf(frontEnd)->size(), QSize(480, 640));
    d.Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(frontEnd.zoom(), 1);
    // A VGA screen at 1 is as large as the host screen holds: Ctrl+plus
    // leaves it there, with the softkeys in reach.
    d.Key(Qt::Key_Plus, Qt::ControlModifier);
    d.Key(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(frontEnd.zoom(), 1);
    EXPECT_EQ(ViewOf(frontEnd)->size(), QSize(480, 640));
    // A zoom asked for past that stays as asked.
    frontEnd.SetZoom(8);
    d.Key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(frontEnd.zoom(), 8);
    d.Key(Qt::Key_F2);
  });
  EXPECT_EQ(RunToEnd(frontEnd, d), 0);
}

TEST(QtDevice, DefaultZoomIsTheLargestThatFits) {
  App();
  const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
  if (room != QSize(800, 800)) GTEST_SKIP() << "the figures below are for the offscreen platform's 800 x 800 screen";
  host::image::DeviceInfo qvga;
  qvga.screenWidth = 240;
  qvga.screenHeight = 320;
  qvga.dpi = 96;
  Mount(test_support::MakeImage("today", qvga));
  host::qt::QtFrontEnd frontEnd;
  frontEnd.Show();
  Driver d(frontEnd);
  d.OnShown("control-1001", [&] {
    // Three times 320 and the frame is more than 800; twice is not.
    EXPECT_EQ(frontEnd.zoom(), 2);
    EXPECT_EQ(ViewOf(frontEnd)->size(), QSize(480, 640));
    EXPECT_LE(frontEnd.desktopWindow()->height(), 800);
    // Ctrl+plus grows back to what fits and no further.
    d.Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(frontEnd.zoom(), 1);
    d.Key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(frontEnd.zoom(), 2);
    d.Key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(frontEnd.zoom(), 2);
    EXPECT_LE(frontEnd.desktopWindow()->height(), 800);
    d.Key(Qt::Key_F9);
  });
  d.Then("landscape", [&] { return frontEnd.Grab().size() == QSize(320, 240); }, [&] {});
  d.Then("the frame followed", [&] { return ViewOf(frontEnd)->size() == QSize(640, 480); }, [&] {
    EXPECT_EQ(frontEnd.zoom(), 2);
    d.Key(Qt::Key_F2);
  });
  EXPECT_EQ(RunToEnd(frontEnd, d), 0);
}

// A zoom from the keys is kept within the host screen after every turn: on a
// screen that holds the device twice in landscape but once in portrait,
// Ctrl+plus in landscape and a turn back leave it at once, and the next turn
// shows the twice again.
TEST(QtDevice, TheZoomStaysWithinTheScreenAfterATurn) {
  App();
  const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
  if (room != QSize(800, 800)) GTEST_SKIP() << "the figures below are for the offscreen platform's 800 x 800 screen";
  host::image::DeviceInfo tall;
  tall.screenWidth = 240;
  tall.screenHeight = 360;
  tall.dpi = 96;
  Mount(test_support::MakeImage("today", tall));
  host::qt::QtFrontEnd frontEnd;
  frontEnd.Show();
  Driver d(frontEnd);
  auto fits = [&] { return frontEnd.desktopWindow()->frameGeometry().bottom() < 800; };
  d.OnShown("control-1001", [&] {
    EXPECT_EQ(frontEnd.zoom(), 1);  // 720 and the frame are more than 800
    d.Key(Qt::Key_F9);
  });
  d.Then("landscape", [&] { return ViewOf(frontEnd)->size() == QSize(720, 480); }, [&] {
    EXPECT_EQ(frontEnd.zoom(), 2);
    d.Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(frontEnd.zoom(), 1);
    d.Key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(frontEnd.zoom(), 2);
    d.Key(Qt::Key_F9);
  });
  d.Then("portrait", [&] { return frontEnd.Grab().size() == QSize(240, 360) && ViewOf(frontEnd)->width() < 400; },
         [&] {
           EXPECT_EQ(frontEnd.zoom(), 1);
           EXPECT_EQ(ViewOf(frontEnd)->size(), QSize(240, 360));
           EXPECT_TRUE(fits());
           d.Key(Qt::Key_F9);
         });
  d.Then("landscape again", [&] { return ViewOf(frontEnd)->size() == QSize(720, 480); }, [&] {
    EXPECT_EQ(frontEnd.zoom(), 2);
    EXPECT_TRUE(fits());
    d.Key(Qt::Key_F2);
  });
  EXPECT_EQ(RunToEnd(frontEnd, d), 0);
}

// The desktop window says which emulator it is: the program's name, the
// image's folder and the home screen that runs; its icon is the program's.
TEST(QtDevice, TheWindowsTitleAndIcon) {
  App();
  Mount(test_support::MakeImage("touchflo3d", {}, "tf3d"));
  host::qt::QtFrontEnd frontEnd;
  Driver d(frontEnd);
  QWidget* window = frontEnd.desktopWindow();
  d.OnShown("control-1001", [&] {
    EXPECT_EQ(window->windowTitle().toStdString(), "Quendar \u2014 tf3d \u2014 TouchFLO 3D");
    const QIcon icon = window->windowIcon();
    for (int size : {16, 32, 48, 256}) {
      EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
      EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                host::icons::Render(QStringLiteral("quendar"), size).convertToFormat(QImage::Format_ARGB32))
          << size;
    }
    d.Key(Qt::Key_F2);
  });
  d.Then("home", [&] { return d.Shown("homescreen") && !d.Shown("control-1001"); },
         [&] { frontEnd.desktopWindow()->close(); });
  qttest::ProgramResources resources;
  d.Start();
  EXPECT_EQ(host::launcher::RunDevice(frontEnd, &frontEnd, qttest::FreshProgram(), {}), host::launcher::kExitOk);
  EXPECT_EQ(d.failure(), "");
  EXPECT_TRUE(d.allDone());
}

TEST(QtDevice, TheReplaceQuestionShowsUnderTheSaveDialogsTitle) {
  App();
  Mount(MakeImage("today"));
  host::qt::QtFrontEnd frontEnd;
  Driver d(frontEnd);
  d.OnShown("control-1001", [&] { d.Tap("control-1014"); });
  d.OnShown("filedialog-name", [&] { d.Softkey(0); });
  d.OnShown("messagebox", [&] { d.Key(Qt::Key_F1); });  // "Shortcut Added successfully"
  d.Then("added", [&] { return !d.Shown("messagebox"); }, [&] { d.Tap("control-1014"); });
  d.OnShown("filedialog-name", [&] { d.Softkey(0); });  // the same name again
  d.OnShown("messagebox", [&] {
    EXPECT_TRUE(d.Text("messagebox-text").contains("already exists"));
    EXPECT_EQ(d.Text("titlebar"), "Save New Shortcut");
    EXPECT_FALSE(d.Shown("caption-ok"));
    d.Key(Qt::Key_F2);  // No
  });
  d.Then("kept", [&] { return !d.Shown("messagebox"); }, [&] {
    EXPECT_TRUE(d.Shown("filedialog-name"));
    d.Key(Qt::Key_Escape);
  });
  d.Then("cancelled", [&] { return !d.Shown("filedialog"); }, [&] {
    EXPECT_EQ(d.Text("titlebar"), "Quendar");
    d.Key(Qt::Key_F2);
  });
  EXPECT_EQ(RunToEnd(frontEnd, d), 0);
}

// A program without the marker on a 192-dpi device draws in half the pixels;
// the device shows each of them as 2 x 2 of its own.
TEST(QtDevice, AProgramWithoutTheMarkerIsDrawnDoubled) {
  App();
  host::windows::Reset();
  host::windows::SetScreen(480, 640, 192);
  // An empty module: resources, but no marker among them.
  static const BYTE kEmptyRes[32] = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00520000));
  std::string error;
  ASSERT_TRUE(host::resources::RegisterModule(module, kEmptyRes, error)) << error;
  host::qt::QtFrontEnd frontEnd;
  frontEnd.SetZoom(1);
  host::SetFrontEnd(&frontEnd);
  HWND window = CreateWindowExW(0, u"static", u"Quendar", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_TRUE(host::windows::SetFullScreen(window));
  HWND text = CreateWindowExW(0, u"static", u"Small text, antialiased", WS_CHILD | WS_VISIBLE, 4, 4, 200, 20, window,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(text, nullptr);
  auto blocksUniform = [](const QImage& image) {
    for (int y = 0; y + 1 < image.height(); y += 2)
      for (int x = 0; x + 1 < image.width(); x += 2) {
        const QRgb p = image.pixel(x, y);
        if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p) return false;
      }
    return true;
  };

  host::windows::SetProgramModule(module);
  QCoreApplication::processEvents();  // the frame follows the screen's change
  QImage doubled = frontEnd.Grab();
  EXPECT_EQ(doubled.size(), QSize(480, 640));
  EXPECT_TRUE(blocksUniform(doubled));
  EXPECT_EQ(ViewOf(frontEnd)->transform().m11(), 2.0);  // zoom 1 of the device: 2 of the program

  host::windows::SetProgramModule(nullptr);  // as a program with the marker
  QImage real = frontEnd.Grab();
  EXPECT_EQ(real.size(), QSize(480, 640));
  EXPECT_FALSE(blocksUniform(real));  // the text's edges are drawn at the device's own pixels
  DestroyWindow(window);
  host::resources::UnregisterModule(module);
  host::SetFrontEnd(nullptr);
  host::windows::Reset();
}

// A desktop scaled twice (QT_SCALE_FACTOR=2, as a HiDPI screen has it): the
// fit counts the host's own pixels, so that each device pixel is one of
// them and the device fits; Ctrl+plus goes no further than fits; the
// screenshot stays in device pixels. Run in a process of its own, as the
// scale is fixed when the application starts.
TEST(QtScaledDesktop, TheDeviceFitsInTheHostsOwnPixels) {
  if (qgetenv("QT_SCALE_FACTOR") != "2") {
    const test_support::RunResult run = test_support::RunExecutable(
        "/proc/self/exe", {"--gtest_filter=QtScaledDesktop.*"}, {"QT_SCALE_FACTOR=2", "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
    return;
  }
  App();
  QScreen* desktop = QGuiApplication::primaryScreen();
  ASSERT_EQ(desktop->devicePixelRatio(), 2.0);
  if (desktop->availableGeometry().size() != QSize(400, 400))
    GTEST_SKIP() << "the figures below are for the offscreen platform's 800 x 800 screen";
  host::image::DeviceInfo qvga;
  qvga.screenWidth = 240;
  qvga.screenHeight = 320;
  qvga.dpi = 96;
  Mount(test_support::MakeImage("today", qvga));
  host::qt::QtFrontEnd frontEnd;
  frontEnd.Show();
  Driver d(frontEnd);
  d.OnShown("control-1001", [&] {
    // 320 host pixels and the frame fit in 800; twice that does not.
    EXPECT_EQ(frontEnd.zoom(), 1);
    QGraphicsView* view = ViewOf(frontEnd);
    EXPECT_EQ(view->size(), QSize(120, 160));
    EXPECT_LE(frontEnd.desktopWindow()->height(), 400);
    const QImage device = frontEnd.Grab();
    EXPECT_EQ(device.size(), QSize(240, 320));
    const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), QSize(240, 320));  // each device pixel one host pixel, unsmoothed
    EXPECT_EQ(shown, device.convertToFormat(QImage::Format_RGB32));
    d.Key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(frontEnd.zoom(), 1);
    frontEnd.SetZoom(2);  // asked for: as asked, each device pixel 2 x 2 host pixels
    EXPECT_EQ(view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32),
              device.convertToFormat(QImage::Format_RGB32).scaled(480, 640, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    d.Key(Qt::Key_F2);
  });
  EXPECT_EQ(RunToEnd(frontEnd, d), 0);
}

}  // namespace
