/*
 * Paints a still ring of four coloured arcs, fitted to the widget's size at each paint.
 */
#include "qt/wait_wheel.h"

#include "qt/look.h"

#include <QPainter>

namespace host::qt {

WaitWheel::WaitWheel(QWidget* parent) : QWidget(parent) {}

void WaitWheel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Look look = LookNow();
  QRectF r = QRectF(rect()).adjusted(look.Px(3), look.Px(3), -look.Px(3), -look.Px(3));
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colours[] = {QColor(0xf2, 0x5c, 0x3a), QColor(0x7a, 0xc1, 0x43), QColor(0x2f, 0x9b, 0xe8),
                            QColor(0xf6, 0xc3, 0x2c)};
  for (int i = 0; i < 4; ++i) {
    painter.setPen(QPen(colours[i], look.Px(4), Qt::SolidLine, Qt::RoundCap));
    // Qt takes sixteenths of a degree, negative spans running clockwise: arcs start at 90, 0, -90
    // and -180, each spanning 70.
    painter.drawArc(r, (90 - i * 90) * 16, -70 * 16);
  }
}

}  // namespace host::qt
