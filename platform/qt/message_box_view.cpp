/*
 * Shows a message box and records its answer. The type's low bits choose the answers, its next
 * four the icon. One or two answers are offered through Softkeys, three as buttons in the panel,
 * and all of them, like the keys, end in Answer. Nothing here closes the box: Answer only sets
 * answered_ and result_, for the code that shows the box to read. The constructor makes the
 * widgets and calls Relayout last, which needs all of them.
 */
#include "qt/message_box_view.h"


#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace host::qt {

namespace {

// A type packs both choices: MB_YESNO | MB_ICONQUESTION is 0x24, which splits into 0x04 for the
// answers and 0x20 for the icon.
constexpr UINT kTypeMask = 0x0F, kIconMask = 0xF0;

QString PanelStyle(const Look& look) {
  return QStringLiteral("#panel { background: #ffffff; border: %1px solid #6d7f99; border-radius: %2px; }"
                        "#caption { color: white; font: bold %3px 'DejaVu Sans';"
                        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3c74c9, stop:1 #123f8c);"
                        " padding-left: %4px; border-top-left-radius: %2px; border-top-right-radius: %2px; }")
      .arg(std::max(1, look.Px(1)))
      .arg(look.Px(4))
      .arg(look.Px(11))
      .arg(look.Px(6));
}

// The icon of a message box's kind.
class KindIcon : public QWidget {
 public:
  KindIcon(UINT icon, QWidget* parent) : QWidget(parent), icon_(icon) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in by a pixel so that the smoothed outline is not cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(static_cast<int>(r.height() * 0.62));
    p.setFont(font);
    if (icon_ == MB_ICONEXCLAMATION) {
      QPainterPath triangle;
      triangle.moveTo(r.center().x(), r.top());
      triangle.lineTo(r.right(), r.bottom());
      triangle.lineTo(r.left(), r.bottom());
      triangle.closeSubpath();
      p.setPen(QPen(QColor(0x9a, 0x6d, 0x00), 1));
      p.setBrush(QColor(0xf8, 0xc8, 0x2a));
      p.drawPath(triangle);
      p.setPen(Qt::black);
      // Lowering the top by a fifth moves the centred mark down by a tenth of the height, into the
      // wide part of the triangle.
      p.drawText(r.adjusted(0, r.height() * 0.2, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
      return;
    }
    QColor fill = icon_ == MB_ICONHAND ? QColor(0xd6, 0x2f, 0x2f) : QColor(0x2f, 0x6b, 0xd0);
    // Hand and question have their own marks; any other kind that gets here is drawn as
    // information.
    QString glyph = icon_ == MB_ICONHAND ? QStringLiteral("\u00d7") : icon_ == MB_ICONQUESTION ? QStringLiteral("?")
                                                                                             : QStringLiteral("i");
    p.setPen(QPen(fill.darker(130), 1));
    p.setBrush(fill);
    p.drawEllipse(r);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, glyph);
  }

 private:
  UINT icon_;
};

}  // namespace

MessageBoxView::MessageBoxView(DeviceScreen& screen, const QString& text, const QString& caption, UINT type)
    : Overlay(&screen), screen_(screen), type_(type) {
  setObjectName(QStringLiteral("messagebox"));
  // The order matters: the first answer is the one Return gives, and the softkeys and buttons
  // follow it from left to right.
  switch (type & kTypeMask) {
    case MB_OKCANCEL: answers_ = {{QStringLiteral("OK"), IDOK}, {QStringLiteral("Cancel"), IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      answers_ = {{QStringLiteral("Abort"), IDABORT}, {QStringLiteral("Retry"), IDRETRY},
                  {QStringLiteral("Ignore"), IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      answers_ = {{QStringLiteral("Yes"), IDYES}, {QStringLiteral("No"), IDNO}, {QStringLiteral("Cancel"), IDCANCEL}};
      break;
    case MB_YESNO: answers_ = {{QStringLiteral("Yes"), IDYES}, {QStringLiteral("No"), IDNO}}; break;
    case MB_RETRYCANCEL: answers_ = {{QStringLiteral("Retry"), IDRETRY}, {QStringLiteral("Cancel"), IDCANCEL}}; break;
    default: answers_ = {{QStringLiteral("OK"), IDOK}}; break;
  }
  const Look look = LookNow();
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("panel"));
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setStyleSheet(PanelStyle(look));
  caption_ = new QLabel(caption, panel_);
  caption_->setObjectName(QStringLiteral("caption"));
  icon_ = new KindIcon(type & kIconMask, panel_);
  icon_->setVisible((type & kIconMask) != 0);
  text_ = new QLabel(text, panel_);
  text_->setObjectName(QStringLiteral("messagebox-text"));
  // Left to itself a QLabel guesses the format, and a text that looks like markup would lose its
  // tags.
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setFont(look.Font(11));
  if (answers_.size() > 2) {
    for (const auto& [label, id] : answers_) {
      auto* button = new QPushButton(label, panel_);
      button->setObjectName(QStringLiteral("messagebox-button-%1").arg(id));
      button->setFocusPolicy(Qt::NoFocus);
      button->setFont(look.ControlFont());
      // A structured binding can't be captured by name alone in C++17, so the id is copied into a
      // capture of its own.
      connect(button, &QPushButton::clicked, [this, id = id] { Answer(id); });
      buttons_.push_back(button);
    }
  }
  Relayout();
}

// Escape uses this as well, so on a Yes/No box it answers No.
int MessageBoxView::CloseResult() const {
  switch (type_ & kTypeMask) {
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_OK: return IDOK;
    default: return IDCANCEL;
  }
}

void MessageBoxView::Answer(int id) {
  answered_ = true;
  result_ = id;
}

std::vector<Softkey> MessageBoxView::Softkeys() {
  std::vector<Softkey> keys;
  // With three answers the list is empty, and the buttons in the panel are the way to tap one.
  if (answers_.size() > 2) return keys;
  for (const auto& [label, id] : answers_) keys.push_back({label, true, [this, id = id] { Answer(id); }});
  return keys;
}

bool MessageBoxView::Key(int key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    Answer(answers_.front().second);
  } else if (key == Qt::Key_Escape) {
    // Abort, Retry and Ignore offer no way to cancel, so Escape is swallowed and the box stays
    // unanswered.
    if ((type_ & kTypeMask) != MB_ABORTRETRYIGNORE) Answer(CloseResult());
  }
  return true;  // nothing reaches the dialog underneath
}

void MessageBoxView::Relayout() {
  const Look look = LookNow();
  const QRect work = WorkRect();
  setGeometry(work);
  const int margin = look.Px(8), pad = look.Px(8);
  const int w = work.width() - 2 * margin;
  const int captionH = look.Px(20);
  const int iconSize = (type_ & kIconMask) ? look.Px(28) : 0;
  const int textX = pad + (iconSize ? iconSize + pad : 0);
  // With a work area 240 wide and all measures unscaled, the panel is 224; an icon of 28 puts the
  // text at 44 and leaves it 172.
  const int textW = w - textX - pad;
  const int textH = std::max(iconSize, text_->heightForWidth(textW));
  const int buttonsH = buttons_.empty() ? 0 : look.Px(22) + pad;
  // A text too long for the screen is cut by the panel. The buttons are placed from the bottom
  // edge, so they stay in view.
  const int h = std::min(captionH + pad + textH + pad + buttonsH, work.height() - 2 * margin);
  panel_->setGeometry(margin, (work.height() - h) / 2, w, h);
  caption_->setGeometry(0, 0, w, captionH);
  icon_->setGeometry(pad, captionH + pad, iconSize, iconSize);
  text_->setGeometry(textX, captionH + pad, textW, textH);
  if (!buttons_.empty()) {
    const int count = static_cast<int>(buttons_.size());
    // Three buttons in 224 pixels get (224 - 32) / 3 = 64 each and start at 8, 80 and 152, with a
    // pad on either side of each.
    const int bw = (w - pad * (count + 1)) / count;
    for (int i = 0; i < count; ++i)
      buttons_[i]->setGeometry(pad + i * (bw + pad), h - look.Px(22) - pad, bw, look.Px(22));
  }
}

void MessageBoxView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The panel is a child widget, so it is drawn after this and is not shaded.
  painter.fillRect(rect(), Look::kShade);
}

}  // namespace host::qt
