// The device's icons on the Qt screen: each home screen and the Start menu
// draw every row's, tab's and entry's icon as the icon set renders it at the
// device's density; every profile names icons the set has; the program's
// icon file is its drawing rendered.
#include "driver.h"
#include "program_run.h"

#include "base/utf.h"
#include "homescreen/host_homescreen.h"
#include "host/launcher.h"
#include "icons/device_icons.h"
#include "image/host_image.h"
#include "profiles.h"
#include "resources/host_resources.h"
#include "resources/resource.h"
#include "tests/support/images.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace launcher = host::launcher;
using qttest::Driver;

// `name` drawn at `at` on `screen` as the set renders it alone at that size:
// every pixel the icon covers whole is the icon's, and the area is no flat
// fill.
void ExpectIconAt(const QImage& screen, const QRect& at, const QString& name) {
  SCOPED_TRACE(name.toStdString());
  ASSERT_TRUE(host::icons::Has(name));
  ASSERT_TRUE(screen.rect().contains(at));
  const QImage alone = host::icons::Render(name, at.width()).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(alone.size(), at.size());
  const QImage drawn = screen.copy(at).convertToFormat(QImage::Format_RGB32);
  std::set<QRgb> colours;
  int opaque = 0, same = 0;
  for (int y = 0; y < at.height(); ++y)
    for (int x = 0; x < at.width(); ++x) {
      colours.insert(drawn.pixel(x, y));
      if (qAlpha(alone.pixel(x, y)) != 255) continue;
      ++opaque;
      if ((drawn.pixel(x, y) & 0xFFFFFF) == (alone.pixel(x, y) & 0xFFFFFF)) ++same;
    }
  EXPECT_GT(colours.size(), 8u) << "a flat fill";
  EXPECT_GT(opaque, at.width() * at.height() / 10);  // the comparison covers much of it
  EXPECT_EQ(same, opaque);
}

struct IconCase {
  const char* homeScreen;
  bool qvga;  // 240 x 320 at 96 dpi, else 480 x 640 at 192
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.homeScreen << (c.qvga ? " qvga" : " vga"); }

class QtHomeIcons : public ::testing::TestWithParam<IconCase> {};

TEST_P(QtHomeIcons, EachRowTabAndStartEntryShowsItsIcon) {
  qttest::App();
  const IconCase& c = GetParam();
  host::image::DeviceInfo info;
  if (c.qvga) info.screenWidth = 240, info.screenHeight = 320, info.dpi = 96;
  ASSERT_NO_FATAL_FAILURE(qttest::Mount(test_support::MakeImage(c.homeScreen, info)));
  qttest::ProgramResources resources;
  host::qt::QtFrontEnd frontEnd;
  frontEnd.SetZoom(1);
  Driver d(frontEnd);
  const int small = c.qvga ? 16 : 32;
  d.OnShown("homescreen", [&] {
    const QImage screen = frontEnd.Grab();
    QWidget* home = d.Find("homescreen");
    const QVariantList rects = home->property("iconRects").toList();
    const QStringList names = home->property("iconNames").toStringList();
    ASSERT_EQ(rects.size(), names.size());
    // The owner, Calendar and Tasks; the TouchFLO screens' tabs.
    EXPECT_EQ(rects.size(), std::string(c.homeScreen) == "today" ? 3 : std::string(c.homeScreen) == "touchflo" ? 4 : 10);
    for (int i = 0; i < rects.size(); ++i) {
      const QRect at = rects[i].toRect().translated(home->mapTo(frontEnd.screen(), QPoint(0, 0)));
      // 16 px a device pixel at 96 dpi, 32 at 192; the tabs' glyphs larger.
      if (std::string(c.homeScreen) == "today") {
        EXPECT_EQ(at.width(), small);
      } else {
        EXPECT_GT(at.width(), small);
      }
      ExpectIconAt(screen, at, names[i]);
    }
    QTest::mouseClick(d.Find("titlebar"), Qt::LeftButton, {}, QPoint(4, 4));  // the Start mark
  });
  d.OnShown("menu-item-100", [&] {
    const QImage screen = frontEnd.Grab();  // painted: each row knows where its icon is
    int rows = 0;
    for (QPushButton* row : d.Find("menu")->findChildren<QPushButton*>()) {
      if (!row->objectName().startsWith(QStringLiteral("menu-item-")) || !row->isVisibleTo(frontEnd.screen())) continue;
      const QRect at = row->property("iconRect").toRect().translated(row->mapTo(frontEnd.screen(), QPoint(0, 0)));
      EXPECT_EQ(at.width(), small) << row->property("label").toString().toStdString();
      ExpectIconAt(screen, at, row->property("iconName").toString());
      ++rows;
    }
    EXPECT_EQ(rows, 6);  // Quendar, Calendar, Contacts, Messaging, Settings, Programs
    d.Key(Qt::Key_Escape);
  });
  d.Then("closed", [&] { return !d.Shown("menu"); }, [&] { frontEnd.desktopWindow()->close(); });
  qttest::RunHomeScreenToEnd(frontEnd, d);
}

INSTANTIATE_TEST_SUITE_P(EachKind, QtHomeIcons,
                         ::testing::Values(IconCase{"today", false}, IconCase{"today", true},
                                           IconCase{"touchflo", false}, IconCase{"touchflo", true},
                                           IconCase{"touchflo3d", false}, IconCase{"touchflo3d", true}),
                         [](const auto& info) {
                           return std::string(info.param.homeScreen) + (info.param.qvga ? "Qvga" : "Vga");
                         });

// Every profile's rows, tabs, icons by program and Start entries name icons
// the set has, and each of its own Start entries one of its own, not the
// generic one.
TEST(QtIconSet, EveryProfileNamesIconsTheSetHas) {
  qttest::App();
  for (std::string_view profile : ProfileNames()) {
    SCOPED_TRACE(std::string(profile));
    ASSERT_NO_FATAL_FAILURE(qttest::Mount(qttest::MakeImage(std::string(profile))));
    const host::homescreen::DeviceData data = launcher::DeviceDataOfImage();
    std::vector<std::u16string> named = {data.ownerLook.icon, data.genericIcon, data.explorerIcon, data.programsIcon};
    for (const auto& item : data.items) named.push_back(item.icon);
    for (const auto& icon : data.programIcons) named.push_back(icon.icon);
    for (const auto& home : data.homeScreens) {
      if (home.look != host::homescreen::Look::Today) {
        EXPECT_FALSE(home.tabs.empty()) << host::ToUtf8(home.name);
      }
      for (const auto& tab : home.tabs) named.push_back(tab.icon);
    }
    for (const std::u16string& name : named) EXPECT_TRUE(host::icons::Has(QString::fromStdU16String(name))) << host::ToUtf8(name);

    ASSERT_TRUE(host::homescreen::StartHomeScreen(data));
    std::vector<std::u16string> entries = {kProgramDevicePath};
    for (const char* folder : {"Start Menu", "Start Menu/Programs"})
      for (const auto& file : std::filesystem::directory_iterator(host::image::FilesRoot() / "Windows" / folder))
        if (file.path().extension() == ".lnk")
          entries.push_back(u"\\Windows\\" + host::ToUtf16(folder) + u"\\" + host::ToUtf16(file.path().filename().string()));
    EXPECT_GE(entries.size(), 10u);
    for (std::u16string& entry : entries) {
      std::replace(entry.begin(), entry.end(), u'/', u'\\');
      const std::u16string icon = host::homescreen::IconOf(entry);
      EXPECT_TRUE(host::icons::Has(QString::fromStdU16String(icon))) << host::ToUtf8(entry);
      EXPECT_NE(icon, data.genericIcon) << host::ToUtf8(entry);
    }
    host::homescreen::StopHomeScreen();
    host::image::UnmountImage();
  }
}

// The program's icon resource is its one drawing rendered at each size.
TEST(QtIconSet, TheProgramsIconFileIsItsDrawingRendered) {
  qttest::App();
  qttest::ProgramResources resources;
  std::vector<host::resources::IconImage> images;
  std::string error;
  ASSERT_TRUE(host::resources::LoadIconGroup(launcher::ProgramInstance(),
                                             host::resources::ResId{true, IDR_MAINFRAME, {}}, images, error))
      << error;
  ASSERT_EQ(images.size(), 2u);
  for (const auto& image : images) {
    const QImage drawn = host::icons::Render(QStringLiteral("quendar"), image.width).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(drawn.size(), QSize(image.width, image.height));
    int differ = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (drawn.pixel(x, y) != image.argb[static_cast<size_t>(y * image.width + x)]) ++differ;
    EXPECT_EQ(differ, 0) << image.width << " px: run tools/icons' icon_file on resources/quendar.svg";
  }
}

}  // namespace
