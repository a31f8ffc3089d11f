/*
 * Supplies the views with sizes, fonts, colours and texts, and with widget helpers that skip work
 * already done. LookNow reads the density afresh at each call, and the Look it returns turns
 * lengths given at 96 dpi into device pixels.
 */
#include "qt/look.h"

#include "windows/host_windows.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace host::qt {

QString ToQ(const std::u16string& text) { return QString::fromStdU16String(text); }
std::u16string FromQ(const QString& text) { return text.toStdU16String(); }

QString WithoutMnemonics(const std::u16string& text) {
  QString shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      // A lone "&" at the end marks nothing and is dropped: "Save&" gives "Save", as "&File" gives
      // "File".
      if (i + 1 == text.size()) break;
      ++i;  // the letter it marks, or the second of "&&"
    }
    shown += QChar(text[i]);
  }
  return shown;
}

// Expects text whose own mnemonics are already gone: "R&D" becomes "R&&D", which Qt shows as
// "R&D".
QString ForButton(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

QString Elided(const QFont& font, const QString& text, int width) {
  const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
  const QChar ellipsis(0x2026);
  // Text that fits comes back untouched, even when it ends in an ellipsis of its own. A cut such
  // as "Owner …" goes on and becomes "Owner…".
  if (shown == text || !shown.endsWith(ellipsis)) return shown;
  // Cut after a word, the text keeps no blank before its ellipsis.
  QString kept = shown.chopped(1);
  while (!kept.isEmpty() && kept.back().isSpace()) kept.chop(1);
  return kept + ellipsis;
}

const QColor Look::kTitleTop{0x3c, 0x74, 0xc9};
const QColor Look::kTitleBottom{0x12, 0x3f, 0x8c};
const QColor Look::kBarTop{0x35, 0x3d, 0x4a};
const QColor Look::kBarBottom{0x10, 0x14, 0x1b};
const QColor Look::kText{0x1a, 0x1a, 0x1a};
const QColor Look::kAccent{0x1a, 0x52, 0xa8};
const QColor Look::kFrame{0x8a, 0x9b, 0xb4};
const QColor Look::kFace{0xf4, 0xf6, 0xf9};
const QColor Look::kFaceDark{0xd9, 0xdf, 0xe8};
const QColor Look::kReadOnly{0xee, 0xf0, 0xf3};
const QColor Look::kSelection{0x2f, 0x6b, 0xd0};
const QColor Look::kWindow{0xff, 0xff, 0xff};
const QColor Look::kShade{0x00, 0x00, 0x00, 0x60};

// Rounds to the nearest pixel and never gives less than 1, so thin lines survive a low density; at
// scale 1.5, 11 becomes 17. Zero and negative lengths give 1 too, so a caller negates the result
// instead.
int Look::Px(double at96) const { return std::max(1, static_cast<int>(at96 * scale + 0.5)); }

QFont Look::Font(double pixelsAt96, bool bold) const {
  QFont font(QStringLiteral("DejaVu Sans"));
  // Set in pixels, so only the device's density counts and not the host's.
  font.setPixelSize(Px(pixelsAt96));
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// The dialog font is 8 points; DejaVu runs wider than the device's own face,
// so it is set a little smaller to keep the texts inside their controls.
QFont Look::ControlFont() const { return Font(10.0); }

Look LookNow() {
  Look look;
  look.scale = windows::GetScreen().dpi / 96.0;
  return look;
}

void PaintGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom) {
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  painter.fillRect(rect, gradient);
}

void SetSheet(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

void RaiseInOrder(const std::vector<QWidget*>& widgets) {
  if (widgets.empty()) return;
  std::vector<QWidget*> stacked;
  for (QObject* child : widgets.front()->parentWidget()->children())
    if (auto* widget = qobject_cast<QWidget*>(child)) stacked.push_back(widget);
  // Qt keeps child widgets in stacking order, topmost last, so only the tail is compared. With
  // children a, b, c, asking for b, c returns here; asking for c, b raises both in turn and gives
  // a, c, b. The widgets must share one parent, and the size check keeps the tail's start inside
  // the list.
  if (stacked.size() >= widgets.size() && std::equal(widgets.begin(), widgets.end(), stacked.end() - widgets.size()))
    return;
  for (QWidget* widget : widgets) widget->raise();
}

}  // namespace host::qt
