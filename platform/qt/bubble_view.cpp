/*
 * Draws a notification as a child widget of the screen, with one label for the title and one for
 * the body. The constructor makes the labels once; each Sync then sets style, texts and geometry
 * anew, so a changed scale or screen size takes effect at the next call. Style and texts come
 * before the geometry because the body's height depends on them.
 */
#include "qt/bubble_view.h"

#include "qt/look.h"
#include "windows/host_windows.h"

#include <QLabel>

namespace host::qt {

BubbleView::BubbleView(QWidget* screen) : QWidget(screen) {
  setObjectName(QStringLiteral("bubble"));
  // Without this attribute a QWidget subclass does not paint the background and border its style
  // sheet gives it.
  setAttribute(Qt::WA_StyledBackground);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("bubble-title"));
  body_ = new QLabel(this);
  body_->setObjectName(QStringLiteral("bubble-body"));
  body_->setTextFormat(Qt::RichText);
  body_->setWordWrap(true);
  body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void BubbleView::Sync(const shell::Bubble& bubble, QSize screen) {
  const Look look = LookNow();
  SetSheet(this, QStringLiteral("#bubble { background: #fffdf3; border: %1px solid #6d7f99;"
                                " border-radius: %2px; }"
                                "#bubble-title { color: white; font: bold %3px 'DejaVu Sans';"
                                " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3c74c9,"
                                " stop:1 #123f8c); padding-left: %4px;"
                                " border-top-left-radius: %2px; border-top-right-radius: %2px; }"
                                "#bubble-body { color: #1a1a1a; font: %5px 'DejaVu Sans'; }")
                     .arg(std::max(1, look.Px(1)))
                     .arg(look.Px(4))
                     .arg(look.Px(11))
                     .arg(look.Px(6))
                     .arg(look.Px(11)));
  title_->setText(ToQ(bubble.title));
  body_->setText(ToQ(bubble.html));
  const int margin = look.Px(4), pad = look.Px(6);
  const int w = screen.width() - 2 * margin;
  const int titleH = look.Px(20);
  // The height of the wrapped text at the width left between the pads, with a minimum for a short
  // body.
  const int bodyH = std::max(look.Px(24), body_->heightForWidth(w - 2 * pad));
  // Long text is held to half the space under the title bar.
  const int h = std::min(titleH + bodyH + 2 * pad, (screen.height() - windows::TitleBarHeight()) / 2);
  const int bottom = screen.height() - windows::MenuBarHeight() - margin;
  // Placed from its bottom edge, so a taller bubble grows upwards.
  setGeometry(margin, bottom - h, w, h);
  title_->setGeometry(0, 0, w, titleH);
  body_->setGeometry(pad, titleH + pad, w - 2 * pad, h - titleH - 2 * pad);
  show();
}

}  // namespace host::qt
