#include "qt/home_views.h"

#include "icons/device_icons.h"
#include "qt/look.h"
#include "system/host_clock.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace host::qt {
namespace {

const QColor kPanes[] = {QColor(0xf2, 0x5c, 0x3a), QColor(0x7a, 0xc1, 0x43), QColor(0x2f, 0x9b, 0xe8),
                         QColor(0xf6, 0xc3, 0x2c)};

// The device's four-pane mark, `size` pixels square, at `at`.
void PaintMark(QPainter& painter, QPoint at, int size, int gap) {
  const int half = (size - gap) / 2;
  for (int i = 0; i < 4; ++i)
    painter.fillRect(QRect(at.x() + (i % 2) * (half + gap), at.y() + (i / 2) * (half + gap), half, half), kPanes[i]);
}

QString LookName(homescreen::Look look) {
  switch (look) {
    case homescreen::Look::TouchFlo: return QStringLiteral("touchflo");
    case homescreen::Look::TouchFlo3D: return QStringLiteral("touchflo3d");
    default: return QStringLiteral("today");
  }
}

constexpr double kTodayBand = 30, kTodayRow = 24, kTodayIcon = 16;

int StripHeight(const Look& look, bool threeD) { return look.Px(threeD ? 44 : 38); }

}  // namespace

HomeScreenView::HomeScreenView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("homescreen"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void HomeScreenView::Sync(const homescreen::Shown& shown, const QRect& frame) {
  // Sync runs after every event: a repaint only for a change.
  if (!(shown == shown_)) update();
  shown_ = shown;
  if (geometry() != frame) setGeometry(frame);
  setProperty("look", LookName(shown.look));
  setProperty("homeName", ToQ(shown.name));
  setProperty("owner", ToQ(shown.owner));
  QStringList items, entries, icons;
  for (const auto& item : shown.items) items << ToQ(item.name);
  setProperty("items", items);
  QVariantList iconRects;
  const std::vector<Place> places = LayOut(LookNow());
  for (size_t i = 0; i < shown.entries.size(); ++i) {
    entries << ToQ(shown.entries[i].name);
    icons << ToQ(shown.entries[i].icon);
    iconRects << (i < places.size() ? places[i].icon : QRect());
  }
  setProperty("entries", entries);
  setProperty("selected", shown.selected);
  setProperty("iconNames", icons);
  setProperty("iconRects", iconRects);
}

std::vector<HomeScreenView::Place> HomeScreenView::LayOut(const Look& look) const {
  std::vector<Place> places;
  const int count = static_cast<int>(shown_.entries.size());
  if (shown_.look == homescreen::Look::Today) {
    // Rows under the date band, each with its icon at the left.
    const int rowH = look.Px(kTodayRow), icon = look.Px(kTodayIcon), pad = look.Px(6);
    for (int i = 0; i < count; ++i) {
      const QRect row(0, look.Px(kTodayBand) + i * rowH, width(), rowH);
      places.push_back({row, QRect(pad, row.top() + (rowH - icon) / 2, icon, icon)});
    }
    return places;
  }
  // The tab strip along the bottom, each tab's glyph in its middle.
  if (count == 0) return places;
  const bool threeD = shown_.look == homescreen::Look::TouchFlo3D;
  const int stripH = StripHeight(look, threeD);
  const int tabW = width() / count, left = (width() - tabW * count) / 2;
  const int glyph = std::max(1, std::min(look.Px(threeD ? 24 : 22), std::min(tabW, stripH) - look.Px(4)));
  for (int i = 0; i < count; ++i) {
    const QRect tab(left + i * tabW, height() - stripH, tabW, stripH);
    places.push_back({tab, QRect(tab.left() + (tabW - glyph) / 2, tab.top() + (stripH - glyph) / 2, glyph, glyph)});
  }
  return places;
}

void HomeScreenView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const std::vector<Place> places = LayOut(LookNow());
  switch (shown_.look) {
    case homescreen::Look::Today: PaintToday(painter, places); break;
    case homescreen::Look::TouchFlo: PaintTouchFlo(painter, false, places); break;
    case homescreen::Look::TouchFlo3D: PaintTouchFlo(painter, true, places); break;
  }
}

// An entry's icon as the set draws it at that size, pixel for pixel.
void HomeScreenView::PaintIcon(QPainter& painter, const homescreen::ItemLook& entry, const QRect& at) {
  QImage icon = icons::Render(ToQ(entry.icon), at.width());
  if (icon.isNull()) icon = icons::Render(QString::fromUtf16(icons::kGeneric), at.width());
  painter.drawImage(at.topLeft(), icon);
}

// The Today screen: a light wallpaper, the date across the top, then the
// owner and one row for each enabled item, each with its icon.
void HomeScreenView::PaintToday(QPainter& painter, const std::vector<Place>& places) {
  const Look look = LookNow();
  QLinearGradient wall(0, 0, 0, height());
  wall.setColorAt(0, QColor(0xe9, 0xf1, 0xfb));
  wall.setColorAt(1, QColor(0xa9, 0xc8, 0xec));
  painter.fillRect(rect(), wall);
  const int pad = look.Px(6);
  // The date band.
  QRect band(0, 0, width(), look.Px(kTodayBand));
  QLinearGradient bandFill(band.topLeft(), band.bottomLeft());
  bandFill.setColorAt(0, QColor(0x4f, 0x86, 0xd6));
  bandFill.setColorAt(1, QColor(0x1f, 0x56, 0xa6));
  painter.fillRect(band, bandFill);
  painter.setPen(Qt::white);
  painter.setFont(look.Font(13, true));
  painter.drawText(band.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QLocale(QLocale::English).toString(QDate::currentDate(), QStringLiteral("dddd, MMMM d, yyyy")));
  painter.setFont(look.Font(11, true));
  for (size_t i = 0; i < places.size() && i < shown_.entries.size(); ++i) {
    const homescreen::ItemLook& entry = shown_.entries[i];
    const Place& place = places[i];
    const bool marked = static_cast<int>(i) == shown_.selected;
    painter.fillRect(place.area, marked  ? Look::kSelection
                                 : i % 2 ? QColor(255, 255, 255, 90)
                                         : QColor(255, 255, 255, 150));
    PaintIcon(painter, entry, place.icon);
    painter.setPen(marked ? QColor(Qt::white) : Look::kText);
    const QRect text(place.icon.right() + 1 + pad, place.area.top(), width() - place.icon.right() - 1 - 2 * pad,
                     place.area.height());
    const QString name = ToQ(entry.name);
    const QString shown = entry.text.empty() ? name : name + QStringLiteral(":  ") + ToQ(entry.text);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, Elided(painter.font(), shown, text.width()));
    painter.setPen(QColor(0x8d, 0xa6, 0xc7));
    painter.drawLine(0, place.area.bottom(), width(), place.area.bottom());
  }
}

// The TouchFLO screens: dark, a large clock with the date, and a strip of
// tabs at the bottom, the one in front raised with its name above it; the 3D
// one a glossier clock on a deeper background.
void HomeScreenView::PaintTouchFlo(QPainter& painter, bool threeD, const std::vector<Place>& places) {
  const Look look = LookNow();
  QLinearGradient wall(0, 0, 0, height());
  if (threeD) {
    wall.setColorAt(0, QColor(0x05, 0x0b, 0x14));
    wall.setColorAt(0.6, QColor(0x12, 0x2a, 0x44));
    wall.setColorAt(1, QColor(0x02, 0x04, 0x08));
  } else {
    wall.setColorAt(0, QColor(0x1b, 0x1b, 0x1b));
    wall.setColorAt(1, QColor(0x38, 0x38, 0x38));
  }
  painter.fillRect(rect(), wall);
  const int now = clock::MinutesPastMidnight();
  const QString hours = QStringLiteral("%1").arg(now / 60, 2, 10, QLatin1Char('0'));
  const QString minutes = QStringLiteral("%1").arg(now % 60, 2, 10, QLatin1Char('0'));
  const int cardW = look.Px(threeD ? 70 : 64), cardH = look.Px(threeD ? 84 : 72), gap = look.Px(8);
  const int top = look.Px(threeD ? 26 : 20);
  const int left = (width() - (2 * cardW + gap)) / 2;
  painter.setFont(look.Font(threeD ? 44 : 40, true));
  for (int i = 0; i < 2; ++i) {
    QRectF card(left + i * (cardW + gap), top, cardW, cardH);
    QLinearGradient fill(card.topLeft(), card.bottomLeft());
    fill.setColorAt(0, threeD ? QColor(0x59, 0x5f, 0x68) : QColor(0x4a, 0x4a, 0x4a));
    fill.setColorAt(0.5, threeD ? QColor(0x25, 0x28, 0x2d) : QColor(0x2a, 0x2a, 0x2a));
    fill.setColorAt(1, QColor(0x10, 0x10, 0x10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(card, look.Px(6), look.Px(6));
    painter.setPen(Qt::white);
    painter.drawText(card, Qt::AlignCenter, i == 0 ? hours : minutes);
    if (threeD) {
      painter.setPen(QPen(QColor(0, 0, 0, 200), std::max(1, look.Px(1))));
      painter.drawLine(card.left(), card.center().y(), card.right(), card.center().y());
    }
  }
  painter.setPen(QColor(0xdd, 0xe6, 0xf0));
  painter.setFont(look.Font(12, false));
  QRect date(0, top + cardH + look.Px(6), width(), look.Px(20));
  painter.drawText(date, Qt::AlignHCenter | Qt::AlignVCenter,
                   QLocale(QLocale::English).toString(QDate::currentDate(), QStringLiteral("ddd, d MMM")));
  const QColor accent = threeD ? QColor(0x6f, 0xc3, 0xff) : QColor(0xa5, 0xd8, 0x6a);
  const int stripH = StripHeight(look, threeD);
  const int tabName = look.Px(18);  // the line above the strip for the front tab's name
  // The home screen's name where it has room: not on a short landscape screen.
  const QRect nameLine(0, date.bottom() + look.Px(4), width(), look.Px(16));
  if (nameLine.bottom() < height() - stripH - tabName) {
    painter.setFont(look.Font(10, true));
    painter.setPen(accent);
    painter.drawText(nameLine, Qt::AlignHCenter | Qt::AlignVCenter, ToQ(shown_.name));
  }
  // The tab strip.
  QRect strip(0, height() - stripH, width(), stripH);
  QLinearGradient stripFill(strip.topLeft(), strip.bottomLeft());
  stripFill.setColorAt(0, threeD ? QColor(0x3a, 0x40, 0x4a) : QColor(0x50, 0x50, 0x50));
  stripFill.setColorAt(1, QColor(0x0c, 0x0c, 0x0c));
  painter.fillRect(strip, stripFill);
  for (size_t i = 0; i < places.size() && i < shown_.entries.size(); ++i) {
    if (static_cast<int>(i) != shown_.selected) continue;
    // The tab in front: raised, lit, and its name above the strip.
    const QRect tab = places[i].area;
    QLinearGradient lit(tab.topLeft(), tab.bottomLeft());
    lit.setColorAt(0, QColor(255, 255, 255, 110));
    lit.setColorAt(1, QColor(255, 255, 255, 25));
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit);
    painter.drawRoundedRect(QRectF(tab).adjusted(look.Px(1), look.Px(2), -look.Px(1), 0), look.Px(3), look.Px(3));
    painter.setPen(accent);
    painter.setFont(look.Font(11, true));
    const QString name = ToQ(shown_.entries[i].name);
    const int nameW = painter.fontMetrics().horizontalAdvance(name) + look.Px(8);
    const int x = std::clamp(tab.center().x() - nameW / 2, 0, std::max(0, width() - nameW));
    painter.drawText(QRect(x, strip.top() - tabName, nameW, tabName), Qt::AlignCenter, name);
  }
  for (size_t i = 0; i < places.size() && i < shown_.entries.size(); ++i)
    PaintIcon(painter, shown_.entries[i], places[i].icon);
}

void PaintBootScreen(QPainter& painter, const QRect& screen) {
  const Look look = LookNow();
  painter.fillRect(screen, Qt::black);
  const int mark = look.Px(48);
  PaintMark(painter, QPoint(screen.center().x() - mark / 2, screen.center().y() - mark), mark, look.Px(3));
  painter.setPen(QColor(0xe8, 0xe8, 0xe8));
  painter.setFont(look.Font(14, true));
  painter.drawText(QRect(screen.left(), screen.center().y() + look.Px(10), screen.width(), look.Px(24)), Qt::AlignCenter,
                   QStringLiteral("Windows Mobile"));
}

}  // namespace host::qt
