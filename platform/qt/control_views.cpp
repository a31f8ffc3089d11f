#include "qt/control_views.h"

#include "qt/input.h"
#include "qt/look.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <QPainter>

namespace host::qt {

namespace {


// The frame of a field: the focus shows in its colour.
void PaintFrame(QPainter& painter, const QRect& rect, bool focused, const QColor& fill) {
  painter.fillRect(rect, fill);
  painter.setPen(QPen(focused ? Look::kAccent : Look::kFrame, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void Triangle(QPainter& painter, const QRect& box, bool up, const QColor& colour) {
  const Look look = LookNow();
  const double w = look.Px(7) / 2.0, h = look.Px(4) / 2.0;
  const QPointF c = QRectF(box).center();
  const double tip = up ? -h : h;
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawPolygon(QPolygonF{{c.x() - w, c.y() - tip}, {c.x() + w, c.y() - tip}, {c.x(), c.y() + tip}});
  painter.restore();
}

void SetText(QWidget& widget, const QString& text) {
  if (widget.property("text").toString() != text || !widget.property("text").isValid()) widget.setProperty("text", text);
}

}  // namespace

ControlView::ControlView(QtFrontEnd& frontEnd, QWidget* parent) : QWidget(parent), frontEnd_(frontEnd) {
  setFocusPolicy(Qt::NoFocus);
}

void ControlView::mousePressEvent(QMouseEvent* event) { DeliverStylus(frontEnd_, this, *event, WM_LBUTTONDOWN); }
void ControlView::mouseMoveEvent(QMouseEvent* event) { DeliverStylus(frontEnd_, this, *event, WM_MOUSEMOVE); }
void ControlView::mouseReleaseEvent(QMouseEvent* event) { DeliverStylus(frontEnd_, this, *event, WM_LBUTTONUP); }
void ControlView::mouseDoubleClickEvent(QMouseEvent* event) {
  DeliverStylus(frontEnd_, this, *event, WM_LBUTTONDBLCLK);
}

// ---- The edit ----

EditView::EditView(QtFrontEnd& frontEnd, QWidget* parent) : ControlView(frontEnd, parent) {
  setCursor(Qt::IBeamCursor);
}

void EditView::Sync(const windows::WindowInfo& info) {
  // Sync runs after every event: a repaint only for a change.
  if (!(info == info_)) update();
  info_ = info;
  SetText(*this, ToQ(info.text));
}

void EditView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPoint origin(info_.rect.left, info_.rect.top);
  const bool focused = info_.focused && info_.enabled;
  PaintFrame(painter, rect(), focused, info_.readOnly || !info_.enabled ? Look::kReadOnly : Look::kWindow);
  const QRect client = ToRect(info_.clientRect).translated(-origin);
  const int margin = windows::EditTextMargin();
  painter.setClipRect(client.adjusted(margin, 0, -margin, 0));
  painter.setFont(font());
  const QFontMetrics metrics(font());
  const QString text = ToQ(info_.text);
  const int left = client.left() + margin - info_.scrollX;
  const int top = client.top() + (client.height() - metrics.height()) / 2;
  auto x = [&](int index) { return left + metrics.horizontalAdvance(text.left(index)); };
  const QColor ink = !info_.enabled ? Look::kFrame : info_.readOnly ? QColor(0x33, 0x40, 0x4f) : Look::kText;
  painter.setPen(ink);
  painter.drawText(QPoint(left, top + metrics.ascent()), text);
  // The selection and the caret show only while the edit has the focus.
  if (!focused) return;
  const int a = std::min(info_.selStart, info_.selEnd), b = std::max(info_.selStart, info_.selEnd);
  if (a != b) {
    const QRect band(x(a), top, x(b) - x(a), metrics.height());
    painter.fillRect(band, Look::kSelection);
    painter.save();
    painter.setClipRect(band, Qt::IntersectClip);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(left, top + metrics.ascent()), text);
    painter.restore();
  }
  painter.fillRect(QRect(x(info_.selEnd), top, std::max(1, LookNow().Px(1)), metrics.height()), Look::kText);
}


// ---- The combobox's field ----

ComboView::ComboView(QtFrontEnd& frontEnd, QWidget* parent) : ControlView(frontEnd, parent) {}

void ComboView::Sync(const windows::WindowInfo& info) {
  if (!(info == info_)) update();
  info_ = info;
  SetText(*this, ToQ(info.text));
}

void ComboView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Look look = LookNow();
  const bool focused = info_.focused && info_.enabled;
  PaintFrame(painter, rect(), focused, info_.enabled ? Look::kWindow : Look::kReadOnly);
  const int button = look.Px(14);
  const QRect arrow(width() - button, 1, button - 1, height() - 2);
  QLinearGradient face(arrow.topLeft(), arrow.bottomLeft());
  face.setColorAt(0, Look::kWindow);
  face.setColorAt(1, Look::kFaceDark);
  painter.fillRect(arrow, face);
  painter.setPen(Look::kFrame);
  painter.drawLine(arrow.topLeft() - QPoint(1, 0), arrow.bottomLeft() - QPoint(1, 0));
  Triangle(painter, arrow, false, info_.enabled ? Look::kText : Look::kFrame);
  // A focused drop-down list shows its selected item marked.
  const QRect text = QRect(1, 1, width() - button - 2, height() - 2).adjusted(look.Px(1), look.Px(1), -look.Px(1), -look.Px(1));
  if (focused && !info_.dropped && !info_.text.empty()) painter.fillRect(text, Look::kSelection);
  painter.setFont(font());
  painter.setPen(!info_.enabled ? Look::kFrame : focused && !info_.dropped ? QColor(Qt::white) : Look::kText);
  painter.drawText(text.adjusted(look.Px(2), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   Elided(painter.font(), ToQ(info_.text), text.width() - look.Px(2)));
}


// ---- The dropped list ----

DroppedListView::DroppedListView(QtFrontEnd& frontEnd, QWidget* screen) : ControlView(frontEnd, screen) {
  setObjectName(QStringLiteral("droppedlist"));
  hide();
}

void DroppedListView::Sync(const windows::WindowInfo* info) {
  if (!info || !info->dropped || !info->visible) {
    hide();
    return;
  }
  if (!(*info == info_) || isHidden()) update();
  info_ = *info;
  setGeometry(QRect(QPoint(0, 0), parentWidget()->size()));
  setProperty("listRect", ToRect(info_.listRect));
  setProperty("topIndex", info_.topIndex);
  show();
  raise();
}

void DroppedListView::wheelEvent(QWheelEvent* event) {
  event->accept();
  const int rows = -3 * (event->angleDelta().y() / 120);
  if (!rows) return;
  if (wheel_) {
    wheel_(rows);
    return;
  }
  if (!info_.handle) return;
  // From where the list stands when the turn is delivered, clamped as its
  // scroll bar clamps.
  frontEnd_.Post([combo = info_.handle, rows] {
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    const LRESULT top = SendMessageW(combo, CB_GETTOPINDEX, 0, 0);
    if (count <= 0 || top < 0) return;
    SendMessageW(combo, CB_SETTOPINDEX, static_cast<WPARAM>(std::clamp<LRESULT>(top + rows, 0, count - 1)), 0);
  });
}

void DroppedListView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Look look = LookNow();
  const QRect list = ToRect(info_.listRect);
  PaintFrame(painter, list, false, Look::kWindow);
  QRect items = list.adjusted(1, 1, -1, -1);
  const QRect bar = ToRect(info_.scrollBar);
  if (!bar.isEmpty()) items.setRight(bar.left() - 1);
  painter.setFont(LookNow().ControlFont());
  for (int row = 0; row < info_.visibleItems; ++row) {
    const int index = info_.topIndex + row;
    if (index >= static_cast<int>(info_.items.size())) break;
    const QRect line(items.left(), items.top() + row * info_.itemHeight, items.width(), info_.itemHeight);
    const bool marked = index == info_.highlight;
    if (marked) painter.fillRect(line, Look::kSelection);
    painter.setPen(marked ? QColor(Qt::white) : Look::kText);
    painter.drawText(line.adjusted(look.Px(3), 0, -look.Px(2), 0), Qt::AlignLeft | Qt::AlignVCenter,
                     Elided(painter.font(), ToQ(info_.items[static_cast<size_t>(index)]), line.width() - look.Px(5)));
  }
  if (bar.isEmpty()) return;
  painter.fillRect(bar, Look::kFaceDark);
  for (bool up : {true, false}) {
    const QRect box = ToRect(up ? info_.upArrow : info_.downArrow);
    painter.fillRect(box.adjusted(0, 0, -1, -1), Look::kFace);
    painter.setPen(Look::kFrame);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    Triangle(painter, box, up, Look::kText);
  }
  const QRect thumb = ToRect(info_.thumb);
  painter.fillRect(thumb.adjusted(0, 0, -1, -1), Look::kFace);
  painter.setPen(Look::kFrame);
  painter.drawRect(thumb.adjusted(0, 0, -1, -1));
}


}  // namespace host::qt
