/*
 * Keeps two flat buttons in step with the softkeys last handed to Sync and paints the bar behind
 * them. A click goes from a button through Press to the press function stored at the same index.
 * Sync alone sets the buttons' places, texts and state, so it has to run again whenever the width,
 * the scale or the softkeys change. Painting only draws the background and the small keyboard left
 * visible between the buttons.
 */
#include "qt/menu_bar_view.h"

#include <QPainter>
#include <QPushButton>

namespace host::qt {

MenuBarView::MenuBarView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("menubar"));
  for (int i = 0; i < 2; ++i) {
    keys_[i] = new QPushButton(this);
    keys_[i]->setObjectName(QStringLiteral("softkey-%1").arg(i));
    keys_[i]->setFocusPolicy(Qt::NoFocus);
    connect(keys_[i], &QPushButton::clicked, [this, i] { Press(i); });
  }
}

void MenuBarView::Press(int i) {
  // The bar may hold fewer than two softkeys, and calling an empty std::function would throw, so
  // both are checked before the call.
  if (i < 0 || i >= static_cast<int>(softkeys_.size()) || !softkeys_[i].press || !softkeys_[i].enabled) return;
  auto press = softkeys_[i].press;  // the press may change the bar
  press();
}

void MenuBarView::Sync(std::vector<Softkey> softkeys, const Look& look) {
  softkeys_ = std::move(softkeys);
  const int w = width(), h = height();
  // The two keys share what is left beside the middle gap. If Px(40) is 40 and the bar 240 wide,
  // each key gets 100: the left one from 0, the right one from 140, with 100 to 140 free for the
  // input panel's key.
  const int keyW = (w - look.Px(40)) / 2;
  keys_[0]->setGeometry(0, 0, keyW, h);
  keys_[1]->setGeometry(w - keyW, 0, keyW, h);
  const int pad = look.Px(10);
  for (int i = 0; i < 2; ++i) {
    const bool has = i < static_cast<int>(softkeys_.size());
    // A long label ends in an ellipsis short of the input panel's key.
    const QString label = has ? Elided(look.Font(12, true), softkeys_[i].label, keyW - 2 * pad) : QString();
    keys_[i]->setText(ForButton(label));
    // The whole label is kept here, since the text on the button may be shortened.
    keys_[i]->setProperty("label", has ? softkeys_[i].label : QString());
    keys_[i]->setEnabled(has && softkeys_[i].enabled && !softkeys_[i].label.isEmpty());
    const bool held = has && softkeys_[i].pressed;
    keys_[i]->setProperty("held", held);
    SetSheet(keys_[i],
        QStringLiteral("QPushButton { color: white; background: transparent; border: none; font: bold %1px"
                       " 'DejaVu Sans'; text-align: %2; padding: 0px %3px; }"
                       "QPushButton:pressed { background: rgba(255,255,255,40); }"
                       "QPushButton:disabled { color: rgba(255,255,255,110); }%4")
            .arg(look.Px(12))
            .arg(i == 0 ? QStringLiteral("left") : QStringLiteral("right"))
            .arg(pad)
            // Held down while its menu is open: sunk, as the device draws it.
            .arg(held ? QStringLiteral("QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                       " stop:0 #0b0e13, stop:1 #2a3140); border-top: %1px solid #05070a; }")
                            .arg(std::max(1, look.Px(2)))
                      : QString()));
  }
}

void MenuBarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Look look = LookNow();
  PaintGradient(painter, rect(), Look::kBarTop, Look::kBarBottom);
  painter.fillRect(QRect(0, 0, width(), std::max(1, look.Px(1))), QColor(0x5a, 0x66, 0x78));
  // The input panel's key in the middle: a small keyboard.
  const int kw = look.Px(20), kh = look.Px(12);
  QRect board((width() - kw) / 2, (height() - kh) / 2, kw, kh);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 255, 255, 200), std::max(1, look.Px(1))));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(board, look.Px(2), look.Px(2));
  // With a 20 pixel board a cell is 3, so the four dots of a row start 3, 6, 9 and 12 pixels from
  // its left edge, and the long key below runs from 6 to 12.
  const int cell = kw / 6;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 4; ++col)
      painter.fillRect(QRect(board.left() + cell + col * cell, board.top() + look.Px(3) + row * look.Px(3),
                             std::max(1, cell / 2), std::max(1, look.Px(1))),
                       QColor(255, 255, 255, 200));
  painter.fillRect(QRect(board.left() + 2 * cell, board.bottom() - look.Px(3), 2 * cell, std::max(1, look.Px(1))),
                   QColor(255, 255, 255, 200));
}

}  // namespace host::qt
