/*
 * Shows the device's buttons, check boxes and group frames as Qt widgets. A click changes nothing
 * here: it posts windows::Click to the front end with the window's handle, which HandleOf reads
 * from the widget's "hwnd" property.
 */
#include "qt/button_views.h"

#include "qt/look.h"
#include "windows/host_windows.h"

#include <QMouseEvent>
#include <QPainter>

namespace host::qt {

// A widget without the property gives a null handle.
HWND HandleOf(const QWidget* widget) {
  return reinterpret_cast<HWND>(widget->property("hwnd").value<quintptr>());
}

ModelButton::ModelButton(QtFrontEnd& frontEnd, QWidget* parent) : QPushButton(parent), frontEnd_(frontEnd) {
  setFocusPolicy(Qt::NoFocus);
  // The handle is read at the click and captured by value, so the posted work does not need the
  // widget to exist still.
  connect(this, &QPushButton::clicked, [this] { frontEnd_.Post([hwnd = HandleOf(this)] { windows::Click(hwnd); }); });
}

ModelCheck::ModelCheck(QtFrontEnd& frontEnd, QWidget* parent) : QCheckBox(parent), frontEnd_(frontEnd) {
  setFocusPolicy(Qt::NoFocus);
}

// The model decides the check state; the widget only shows it.
void ModelCheck::mousePressEvent(QMouseEvent* event) { event->accept(); }

// Neither mouse handler calls QCheckBox's own, so Qt does not toggle the box. A release outside it
// cancels the click.
void ModelCheck::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint()))
    frontEnd_.Post([hwnd = HandleOf(this)] { windows::Click(hwnd); });
}

GroupBoxView::GroupBoxView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void GroupBoxView::SetTitle(const QString& title) {
  if (title_ != title) {
    title_ = title;
    update();
  }
}

void GroupBoxView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Look look = LookNow();
  painter.setFont(look.ControlFont());
  QFontMetrics metrics(painter.font());
  const int textHeight = metrics.height();
  const qreal pen = std::max(1, look.Px(1));
  // The top line runs through the middle of the title's height; half a pen's width keeps the
  // stroke inside the widget.
  QRectF frame = QRectF(rect()).adjusted(pen / 2, textHeight / 2.0, -pen / 2, -pen / 2);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Look::kFrame, pen));
  painter.drawRoundedRect(frame, look.Px(3), look.Px(3));
  if (!title_.isEmpty()) {
    const QString shown = WithoutMnemonics(FromQ(title_));
    int x = look.Px(6);
    int w = metrics.horizontalAdvance(shown) + look.Px(6);
    // Clears the frame line behind the title.
    painter.fillRect(QRect(x, 0, w, textHeight), Look::kWindow);
    painter.setPen(Look::kAccent);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRect(x + look.Px(3), 0, w + look.Px(6), textHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
  }
}

}  // namespace host::qt
