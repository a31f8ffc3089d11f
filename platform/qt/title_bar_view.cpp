/*
 * Paints the bar and turns presses on it into the callbacks it was last given. Sync stores the
 * texts and callbacks and places the ok button; paintEvent draws from that stored state, and a
 * click or tap runs the stored callback. Painting works inward from both ends, so the caption gets
 * the room left between the start mark and the signal bars.
 */
#include "qt/title_bar_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace host::qt {

TitleBarView::TitleBarView(QtFrontEnd& frontEnd, QWidget* parent) : QWidget(parent), frontEnd_(frontEnd) {
  setObjectName(QStringLiteral("titlebar"));
  ok_ = new QPushButton(QStringLiteral("ok"), this);
  ok_->setObjectName(QStringLiteral("caption-ok"));
  ok_->setFocusPolicy(Qt::NoFocus);
  // Connected once: the lambda looks up okPress_ at each click, so Sync can swap the callback
  // without reconnecting, and an empty one does nothing.
  connect(ok_, &QPushButton::clicked, [this] {
    if (okPress_) okPress_();
  });
}

void TitleBarView::Sync(const QString& caption, const QString& clock, bool ok, std::function<void()> press,
                        const Look& look, std::function<void()> start) {
  // Repainted only for a change: through the zoom a repaint is dear, and
  // Sync runs after every event.
  if (caption_ != caption || clock_ != clock) update();
  caption_ = caption;
  clock_ = clock;
  setProperty("clock", clock);
  okPress_ = std::move(press);
  startPress_ = std::move(start);
  // The button is placed from the bar's present size, so a resize needs another Sync. With a
  // height of 26 and Px(6) giving 6, it is 20 square, 3 from the top, with radius 10: a circle.
  const int h = height();
  const int size = h - look.Px(6);
  ok_->setGeometry(width() - size - look.Px(4), (h - size) / 2, size, size);
  SetSheet(ok_, QStringLiteral("QPushButton { color: white; font: bold %1px 'DejaVu Sans';"
                                    " border: %2px solid #d7e3f5; border-radius: %3px;"
                                    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5d8fdc,"
                                    " stop:1 #1d4a98); padding: 0px; }"
                                    "QPushButton:pressed { background: #0f2f66; }")
                         .arg(look.Px(9))
                         .arg(std::max(1, look.Px(1)))
                         .arg(size / 2));
  ok_->setVisible(ok);
  setProperty("caption", caption);
}

// A tap on the start mark opens the Start menu where there is one.
void TitleBarView::mousePressEvent(QMouseEvent* event) {
  // The tap zone is the bar's full height and wider than the painted mark, which is only half the
  // height across.
  if (startPress_ && event->position().x() < height() + LookNow().Px(5)) {
    // Called through a copy, since the callback may lead to a Sync that replaces startPress_ while
    // it still runs.
    auto start = startPress_;
    start();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TitleBarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Look look = LookNow();
  PaintGradient(painter, rect(), Look::kTitleTop, Look::kTitleBottom);
  painter.setRenderHint(QPainter::Antialiasing);
  const int h = height();
  // The start mark: four panes.
  const int mark = h / 2, mx = look.Px(5), my = (h - mark) / 2, gap = std::max(1, look.Px(1));
  const QColor panes[] = {QColor(0xf2, 0x5c, 0x3a), QColor(0x7a, 0xc1, 0x43), QColor(0x2f, 0x9b, 0xe8),
                          QColor(0xf6, 0xc3, 0x2c)};
  // Height 26 with a gap of 1: mark 13, panes of 6, the second column and row 7 further on.
  const int half = (mark - gap) / 2;
  for (int i = 0; i < 4; ++i)
    painter.fillRect(QRect(mx + (i % 2) * (half + gap), my + (i / 2) * (half + gap), half, half), panes[i]);
  // Status: signal bars, a battery and the clock, right of the caption.
  int right = !ok_->isHidden() ? ok_->x() - look.Px(6) : width() - look.Px(6);
  if (!clock_.isEmpty()) {
    painter.setPen(Qt::white);
    painter.setFont(look.Font(11, true));
    // Measured after setFont, as the width depends on the font. Without a clock the battery moves
    // into its place.
    const int clockW = painter.fontMetrics().horizontalAdvance(clock_);
    painter.drawText(QRect(right - clockW, 0, clockW, h), Qt::AlignRight | Qt::AlignVCenter, clock_);
    right -= clockW + look.Px(6);
  }
  const int barW = look.Px(2), barGap = std::max(1, look.Px(1));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 230));
  const int battW = look.Px(11), battH = look.Px(6);
  QRect batt(right - battW, (h - battH) / 2, battW, battH);
  painter.setPen(QPen(QColor(255, 255, 255, 230), std::max(1, look.Px(1))));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(batt);
  painter.fillRect(batt.adjusted(look.Px(1) + 1, look.Px(1) + 1, -look.Px(3), -look.Px(1)), QColor(0x9c, 0xe0, 0x6a));
  painter.fillRect(QRect(batt.right() + 1, batt.top() + battH / 3, look.Px(1), battH / 3 + 1), Qt::white);
  int x = batt.left() - look.Px(6) - 4 * (barW + barGap);
  for (int i = 0; i < 4; ++i) {
    // Bars grow to the right from a shared bottom edge, h / 2 + Px(5).
    int bh = look.Px(3) + i * look.Px(2);
    painter.fillRect(QRect(x + i * (barW + barGap), h / 2 + look.Px(5) - bh, barW, bh), QColor(255, 255, 255, 230));
  }
  painter.setPen(Qt::white);
  painter.setFont(look.Font(12, true));
  QRect text(mx + mark + look.Px(6), 0, x - look.Px(6) - (mx + mark + look.Px(6)), h);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   Elided(painter.font(), caption_, text.width()));
}

}  // namespace host::qt
