#include "qt/home_views.h"

#include "qt/look.h"
#include "system/host_clock.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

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

// What the Today screen says under an item of its own kind.
QString ItemLine(const QString& name) {
  if (name.compare(QStringLiteral("Calendar"), Qt::CaseInsensitive) == 0) return QStringLiteral("No upcoming appointments");
  if (name.compare(QStringLiteral("Tasks"), Qt::CaseInsensitive) == 0) return QStringLiteral("No active tasks");
  if (name.compare(QStringLiteral("Messaging"), Qt::CaseInsensitive) == 0) return QStringLiteral("No unread messages");
  return name;
}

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
  QStringList items;
  for (const auto& item : shown.items) items << ToQ(item.name);
  setProperty("items", items);
}

void HomeScreenView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  switch (shown_.look) {
    case homescreen::Look::Today: PaintToday(painter); break;
    case homescreen::Look::TouchFlo: PaintTouchFlo(painter, false); break;
    case homescreen::Look::TouchFlo3D: PaintTouchFlo(painter, true); break;
  }
}

// The Today screen: a light wallpaper, the date across the top, then the
// owner and one row for each enabled item.
void HomeScreenView::PaintToday(QPainter& painter) {
  const Look look = LookNow();
  QLinearGradient wall(0, 0, 0, height());
  wall.setColorAt(0, QColor(0xe9, 0xf1, 0xfb));
  wall.setColorAt(1, QColor(0xa9, 0xc8, 0xec));
  painter.fillRect(rect(), wall);
  const int pad = look.Px(6), rowH = look.Px(24);
  int y = 0;
  auto row = [&](const QString& title, const QString& line, int index) {
    QRect r(0, y, width(), rowH);
    painter.fillRect(r, index % 2 ? QColor(255, 255, 255, 90) : QColor(255, 255, 255, 150));
    painter.fillRect(QRect(pad, y + look.Px(5), look.Px(14), look.Px(14)), kPanes[index % 4]);
    painter.setPen(Look::kText);
    painter.setFont(look.Font(11, true));
    QRect text(pad * 2 + look.Px(14), y, width() - 3 * pad - look.Px(14), rowH);
    const QString shown = line.isEmpty() || line == title ? title : title + QStringLiteral(":  ") + line;
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, Elided(painter.font(), shown, text.width()));
    painter.setPen(QColor(0x8d, 0xa6, 0xc7));
    painter.drawLine(0, y + rowH - 1, width(), y + rowH - 1);
    y += rowH;
  };
  // The date band.
  QRect band(0, 0, width(), look.Px(30));
  QLinearGradient bandFill(band.topLeft(), band.bottomLeft());
  bandFill.setColorAt(0, QColor(0x4f, 0x86, 0xd6));
  bandFill.setColorAt(1, QColor(0x1f, 0x56, 0xa6));
  painter.fillRect(band, bandFill);
  painter.setPen(Qt::white);
  painter.setFont(look.Font(13, true));
  painter.drawText(band.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QLocale(QLocale::English).toString(QDate::currentDate(), QStringLiteral("dddd, MMMM d, yyyy")));
  y = band.height();
  int index = 0;
  if (!shown_.owner.empty()) row(ToQ(shown_.owner), QString(), index++);
  for (const auto& item : shown_.items) {
    const QString name = ToQ(item.name);
    if (name.compare(QStringLiteral("Date"), Qt::CaseInsensitive) == 0) continue;  // the band above
    row(name, ItemLine(name), index++);
  }
}

// The TouchFLO screens: dark, a large clock with the date, and a strip of
// tabs at the bottom; the 3D one a glossier clock on a deeper background.
void HomeScreenView::PaintTouchFlo(QPainter& painter, bool threeD) {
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
  painter.setFont(look.Font(10, true));
  painter.setPen(threeD ? QColor(0x6f, 0xc3, 0xff) : QColor(0xa5, 0xd8, 0x6a));
  painter.drawText(QRect(0, date.bottom() + look.Px(4), width(), look.Px(16)), Qt::AlignHCenter | Qt::AlignVCenter,
                   ToQ(shown_.name));
  // The tab strip.
  const int stripH = look.Px(threeD ? 40 : 34);
  QRect strip(0, height() - stripH, width(), stripH);
  QLinearGradient stripFill(strip.topLeft(), strip.bottomLeft());
  stripFill.setColorAt(0, threeD ? QColor(0x3a, 0x40, 0x4a) : QColor(0x50, 0x50, 0x50));
  stripFill.setColorAt(1, QColor(0x0c, 0x0c, 0x0c));
  painter.fillRect(strip, stripFill);
  const int tabs = threeD ? 6 : 4;
  const int tabW = width() / tabs;
  for (int i = 0; i < tabs; ++i) {
    QRect tab(i * tabW, strip.top(), tabW, stripH);
    if (i == 0) painter.fillRect(tab.adjusted(look.Px(2), look.Px(2), -look.Px(2), 0), QColor(255, 255, 255, 50));
    const int d = look.Px(threeD ? 16 : 14);
    QRect icon(tab.center().x() - d / 2, tab.center().y() - d / 2, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanes[i % 4]);
    if (threeD) painter.drawRoundedRect(icon, look.Px(3), look.Px(3));
    else painter.drawEllipse(icon);
  }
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
