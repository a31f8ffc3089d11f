// The device screen and its standing parts: the title bar, the menu bar, the
// dialogs mirrored from the window model, the bubble and the wait cursor.
#include "qt/screen.h"

#include "homescreen/host_homescreen.h"
#include "qt/control_views.h"
#include "qt/home_views.h"
#include "shell/host_shell.h"
#include "system/host_clock.h"
#include "windows/host_windows.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QGuiApplication>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <set>

namespace host::qt {

namespace {

QRect ToRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

void PaintGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom) {
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  painter.fillRect(rect, gradient);
}

QString StyleSheet(const Look& look) {
  const int border = std::max(1, look.Px(1));
  const int radius = look.Px(3);
  const int pad = look.Px(3);
  return QStringLiteral(
             "QPushButton { color: #1a1a1a; border: %1px solid #8a9bb4; border-radius: %2px;"
             " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dfe5ee); padding: 0px; }"
             "QPushButton:pressed { background: #c9d6ea; }"
             "QPushButton:disabled { color: #9aa3ae; }"
             "QPushButton[focusRing=\"true\"] { border-color: #1a52a8; }"
             "QLineEdit { color: #1a1a1a; border: %1px solid #8a9bb4; background: #ffffff; padding: 0px %3px;"
             " selection-background-color: #2f6bd0; }"
             "QLineEdit[readOnly=\"true\"] { background: #eef0f3; color: #33404f; }"
             "QLineEdit[focusRing=\"true\"] { border-color: #1a52a8; }"
             "QLabel { color: #1a1a1a; background: transparent; }")
      .arg(border)
      .arg(radius)
      .arg(pad);
}

// Parsing a style sheet and polishing the widget under it again is the
// dearest thing a Sync can do; the bars resync on every event, their sheets
// change only with the density.
void SetSheet(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

// Stacks `widgets` (lowest first) on top of their parent's other children,
// unless they already stand so: a needless restack repaints them, and Sync
// runs after every event.
void RaiseInOrder(const std::vector<QWidget*>& widgets) {
  if (widgets.empty()) return;
  std::vector<QWidget*> stacked;
  for (QObject* child : widgets.front()->parentWidget()->children())
    if (auto* widget = qobject_cast<QWidget*>(child)) stacked.push_back(widget);
  if (stacked.size() >= widgets.size() && std::equal(widgets.begin(), widgets.end(), stacked.end() - widgets.size()))
    return;
  for (QWidget* widget : widgets) widget->raise();
}

// Every mirror widget is told which window it shows.
HWND HandleOf(QWidget* widget) { return reinterpret_cast<HWND>(widget->property("hwnd").value<quintptr>()); }

class ModelButton : public QPushButton {
 public:
  ModelButton(QtFrontEnd& frontEnd, QWidget* parent) : QPushButton(parent), frontEnd_(frontEnd) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, [this] { frontEnd_.Post([hwnd = HandleOf(this)] { windows::Click(hwnd); }); });
  }

 private:
  QtFrontEnd& frontEnd_;
};

class ModelCheck : public QCheckBox {
 public:
  ModelCheck(QtFrontEnd& frontEnd, QWidget* parent) : QCheckBox(parent), frontEnd_(frontEnd) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  // The model decides the check state; the widget only shows it.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (rect().contains(event->position().toPoint()))
      frontEnd_.Post([hwnd = HandleOf(this)] { windows::Click(hwnd); });
  }

 private:
  QtFrontEnd& frontEnd_;
};

// A group box as the device draws it: a thin frame with the title set into
// its top edge.
class GroupBoxView : public QWidget {
 public:
  explicit GroupBoxView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void SetTitle(const QString& title) {
    if (title_ != title) {
      title_ = title;
      update();
    }
  }
  QString title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    Look look = LookNow();
    painter.setFont(look.ControlFont());
    QFontMetrics metrics(painter.font());
    const int textHeight = metrics.height();
    const qreal pen = std::max(1, look.Px(1));
    QRectF frame = QRectF(rect()).adjusted(pen / 2, textHeight / 2.0, -pen / 2, -pen / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Look::kFrame, pen));
    painter.drawRoundedRect(frame, look.Px(3), look.Px(3));
    if (!title_.isEmpty()) {
      const QString shown = WithoutMnemonics(FromQ(title_));
      int x = look.Px(6);
      int w = metrics.horizontalAdvance(shown) + look.Px(6);
      painter.fillRect(QRect(x, 0, w, textHeight), Look::kWindow);
      painter.setPen(Look::kAccent);
      QFont bold = painter.font();
      bold.setBold(true);
      painter.setFont(bold);
      painter.drawText(QRect(x + look.Px(3), 0, w + look.Px(6), textHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
  }

 private:
  QString title_;
};

// The device's busy wheel.
class WaitWheel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const Look look = LookNow();
    QRectF r = QRectF(rect()).adjusted(look.Px(3), look.Px(3), -look.Px(3), -look.Px(3));
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(0xf2, 0x5c, 0x3a), QColor(0x7a, 0xc1, 0x43), QColor(0x2f, 0x9b, 0xe8),
                              QColor(0xf6, 0xc3, 0x2c)};
    for (int i = 0; i < 4; ++i) {
      painter.setPen(QPen(colours[i], look.Px(4), Qt::SolidLine, Qt::RoundCap));
      painter.drawArc(r, (90 - i * 90) * 16, -70 * 16);
    }
  }
};

}  // namespace

// ---- A dialog mirrored from the model ----

class DialogView : public QWidget {
 public:
  DialogView(QtFrontEnd& frontEnd, QWidget* parent) : QWidget(parent), frontEnd_(frontEnd) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Look::kWindow);
    setPalette(palette);
  }

  void Sync(const windows::WindowInfo& info) {
    const QRect frame = ToRect(info.rect);
    if (geometry() != frame) setGeometry(frame);
    const QPoint origin = frame.topLeft();
    const std::vector<HWND> kids = windows::Children(info.handle);
    std::set<HWND> alive;
    for (HWND kid : kids) {
      auto child = windows::GetWindowInfo(kid);
      if (!child) continue;
      alive.insert(kid);
      QWidget*& widget = widgets_[kid];
      if (!widget) widget = Create(*child);
      Update(widget, *child, origin);
    }
    for (auto it = widgets_.begin(); it != widgets_.end();) {
      if (!alive.count(it->first)) {
        delete it->second;
        it = widgets_.erase(it);
      } else {
        ++it;
      }
    }
    // Uppermost first in the model: raising from the bottom up leaves the
    // first one on top.
    std::vector<QWidget*> order;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (auto found = widgets_.find(*it); found != widgets_.end()) order.push_back(found->second);
    RaiseInOrder(order);
  }

 private:
  QWidget* Create(const windows::WindowInfo& info) {
    QWidget* widget = nullptr;
    switch (info.kind) {
      case windows::ControlKind::Button: {
        DWORD type = info.style & BS_TYPEMASK;
        if (type == BS_GROUPBOX) widget = new GroupBoxView(this);
        else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE)
          widget = new ModelCheck(frontEnd_, this);
        else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) widget = new ModelCheck(frontEnd_, this);
        else widget = new ModelButton(frontEnd_, this);
        break;
      }
      case windows::ControlKind::Edit: widget = new EditView(frontEnd_, this); break;
      case windows::ControlKind::ComboBox: widget = new ComboView(frontEnd_, this); break;
      case windows::ControlKind::Static: {
        auto* label = new QLabel(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setTextFormat(Qt::PlainText);
        widget = label;
        break;
      }
      default: widget = new QWidget(this); break;
    }
    widget->setFont(LookNow().ControlFont());
    widget->setProperty("hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(info.handle)));
    widget->setObjectName(QStringLiteral("control-%1").arg(static_cast<int>(info.id)));
    return widget;
  }

  void Update(QWidget* widget, const windows::WindowInfo& info, QPoint origin) {
    QRect r = ToRect(info.rect).translated(-origin);
    // A combobox's window includes its dropped list; the view is its field.
    if (info.kind == windows::ControlKind::ComboBox) r = ToRect(info.fieldRect).translated(-origin);
    if (widget->geometry() != r) widget->setGeometry(r);
    widget->setVisible(info.visible);
    widget->setEnabled(info.enabled);
    const bool ring = info.focused;
    if (widget->property("focusRing").toBool() != ring) {
      widget->setProperty("focusRing", ring);
      widget->style()->unpolish(widget);
      widget->style()->polish(widget);
    }
    if (auto* edit = dynamic_cast<EditView*>(widget)) {
      edit->Sync(info);
    } else if (auto* combo = dynamic_cast<ComboView*>(widget)) {
      combo->Sync(info);
    } else if (auto* group = dynamic_cast<GroupBoxView*>(widget)) {
      group->SetTitle(ToQ(info.text));
    } else if (auto* check = dynamic_cast<ModelCheck*>(widget)) {
      const QString text = ForButton(WithoutMnemonics(info.text));
      if (check->text() != text) check->setText(text);
      check->setCheckState(info.check == BST_CHECKED         ? Qt::Checked
                           : info.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                             : Qt::Unchecked);
    } else if (auto* button = dynamic_cast<QPushButton*>(widget)) {
      const QString text = ForButton(WithoutMnemonics(info.text));
      if (button->text() != text) button->setText(text);
    } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
      const QString text = WithoutMnemonics(info.text);
      if (label->text() != text) label->setText(text);
      DWORD align = info.style & 0x3;
      Qt::Alignment a = align == SS_CENTER ? Qt::AlignHCenter : align == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
      label->setAlignment(a | Qt::AlignTop);
    }
  }

  QtFrontEnd& frontEnd_;
  std::map<HWND, QWidget*> widgets_;
};

// ---- The title bar ----

class TitleBarView : public QWidget {
 public:
  TitleBarView(QtFrontEnd& frontEnd, QWidget* parent) : QWidget(parent), frontEnd_(frontEnd) {
    setObjectName(QStringLiteral("titlebar"));
    ok_ = new QPushButton(QStringLiteral("ok"), this);
    ok_->setObjectName(QStringLiteral("caption-ok"));
    ok_->setFocusPolicy(Qt::NoFocus);
    connect(ok_, &QPushButton::clicked, [this] {
      if (okPress_) okPress_();
    });
  }

  // `clock` is the time the bar shows at its right, or empty for none.
  void Sync(const QString& caption, const QString& clock, bool ok, std::function<void()> press, const Look& look,
            std::function<void()> start = nullptr) {
    // Repainted only for a change: through the zoom a repaint is dear, and
    // Sync runs after every event.
    if (caption_ != caption || clock_ != clock) update();
    caption_ = caption;
    clock_ = clock;
    setProperty("clock", clock);
    okPress_ = std::move(press);
    startPress_ = std::move(start);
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
  QString caption() const { return caption_; }
  QString clock() const { return clock_; }

 protected:
  // A tap on the start mark opens the Start menu where there is one.
  void mousePressEvent(QMouseEvent* event) override {
    if (startPress_ && event->position().x() < height() + LookNow().Px(5)) {
      auto start = startPress_;
      start();
      event->accept();
      return;
    }
    QWidget::mousePressEvent(event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    Look look = LookNow();
    PaintGradient(painter, rect(), Look::kTitleTop, Look::kTitleBottom);
    painter.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    // The start mark: four panes.
    const int mark = h / 2, mx = look.Px(5), my = (h - mark) / 2, gap = std::max(1, look.Px(1));
    const QColor panes[] = {QColor(0xf2, 0x5c, 0x3a), QColor(0x7a, 0xc1, 0x43), QColor(0x2f, 0x9b, 0xe8),
                            QColor(0xf6, 0xc3, 0x2c)};
    const int half = (mark - gap) / 2;
    for (int i = 0; i < 4; ++i)
      painter.fillRect(QRect(mx + (i % 2) * (half + gap), my + (i / 2) * (half + gap), half, half), panes[i]);
    // Status: signal bars, a battery and the clock, right of the caption.
    int right = !ok_->isHidden() ? ok_->x() - look.Px(6) : width() - look.Px(6);
    if (!clock_.isEmpty()) {
      painter.setPen(Qt::white);
      painter.setFont(look.Font(11, true));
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
      int bh = look.Px(3) + i * look.Px(2);
      painter.fillRect(QRect(x + i * (barW + barGap), h / 2 + look.Px(5) - bh, barW, bh), QColor(255, 255, 255, 230));
    }
    painter.setPen(Qt::white);
    painter.setFont(look.Font(12, true));
    QRect text(mx + mark + look.Px(6), 0, x - look.Px(6) - (mx + mark + look.Px(6)), h);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(caption_, Qt::ElideRight, text.width()));
  }

 private:
  QtFrontEnd& frontEnd_;
  QPushButton* ok_;
  QString caption_;
  QString clock_;
  std::function<void()> okPress_;
  std::function<void()> startPress_;
};

// ---- The menu bar ----

class MenuBarView : public QWidget {
 public:
  explicit MenuBarView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("menubar"));
    for (int i = 0; i < 2; ++i) {
      keys_[i] = new QPushButton(this);
      keys_[i]->setObjectName(QStringLiteral("softkey-%1").arg(i));
      keys_[i]->setFocusPolicy(Qt::NoFocus);
      connect(keys_[i], &QPushButton::clicked, [this, i] { Press(i); });
    }
  }

  void Press(int i) {
    if (i < 0 || i >= static_cast<int>(softkeys_.size()) || !softkeys_[i].press || !softkeys_[i].enabled) return;
    auto press = softkeys_[i].press;  // the press may change the bar
    press();
  }

  const std::vector<Softkey>& softkeys() const { return softkeys_; }

  void Sync(std::vector<Softkey> softkeys, const Look& look) {
    softkeys_ = std::move(softkeys);
    const int w = width(), h = height();
    const int keyW = (w - look.Px(40)) / 2;
    keys_[0]->setGeometry(0, 0, keyW, h);
    keys_[1]->setGeometry(w - keyW, 0, keyW, h);
    const int pad = look.Px(10);
    for (int i = 0; i < 2; ++i) {
      const bool has = i < static_cast<int>(softkeys_.size());
      // A long label ends in an ellipsis short of the input panel's key.
      const QString label = has ? Elided(look.Font(12, true), softkeys_[i].label, keyW - 2 * pad) : QString();
      keys_[i]->setText(ForButton(label));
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

 protected:
  void paintEvent(QPaintEvent*) override {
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
    const int cell = kw / 6;
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 4; ++col)
        painter.fillRect(QRect(board.left() + cell + col * cell, board.top() + look.Px(3) + row * look.Px(3),
                               std::max(1, cell / 2), std::max(1, look.Px(1))),
                         QColor(255, 255, 255, 200));
    painter.fillRect(QRect(board.left() + 2 * cell, board.bottom() - look.Px(3), 2 * cell, std::max(1, look.Px(1))),
                     QColor(255, 255, 255, 200));
  }

 private:
  QPushButton* keys_[2];
  std::vector<Softkey> softkeys_;
};

// ---- The screen ----

DeviceScreen::DeviceScreen(QtFrontEnd& frontEnd, QWidget* parent) : QWidget(parent), frontEnd_(frontEnd) {
  setObjectName(QStringLiteral("screen"));
  title_ = new TitleBarView(frontEnd, this);
  menuBar_ = new MenuBarView(this);
  list_ = new DroppedListView(frontEnd, this);
  // The bubble's own duration runs out on the device clock, which calls no
  // one back: look at it while one shows.
  auto* expiry = new QTimer(this);
  expiry->setInterval(100);
  connect(expiry, &QTimer::timeout, [this] {
    if (bubble_ && !bubble_->isHidden()) {
      shell::ExpireBubbles();
      Sync();
    } else if (title_->clock() != ClockShown()) {
      Sync();  // the minute changed
    }
    // The TouchFLO screens' large clock moves on with the minute too.
    if (const int minute = clock::MinutesPastMidnight(); minute != minute_) {
      minute_ = minute;
      if (home_ && !home_->isHidden()) home_->update();
    }
  });
  expiry->start();
}

QSize DeviceScreen::DeviceSize() const {
  windows::Screen s = windows::GetScreen();
  return QSize(std::max(1, s.width), std::max(1, s.height));
}

bool DeviceScreen::DialogUp() const {
  for (const auto& [hwnd, view] : dialogs_)
    if (!view->isHidden()) return true;
  return false;
}

void DeviceScreen::Sync() {
  const Look look = LookNow();
  const QSize size = DeviceSize();
  if (size != size_ || property("scale").toDouble() != look.scale) {
    size_ = size;
    setFixedSize(size);
    setProperty("scale", look.scale);
    setStyleSheet(StyleSheet(look));
    for (auto& [hwnd, view] : dialogs_) delete view;
    dialogs_.clear();
  }
  dirty_ = false;
  const int titleH = windows::TitleBarHeight(), barH = windows::MenuBarHeight();
  title_->setGeometry(0, 0, size.width(), titleH);
  menuBar_->setGeometry(0, size.height() - barH, size.width(), barH);

  // Dialogs, lowest first so that raising stacks them as the model does.
  std::vector<HWND> tops = windows::TopLevelWindows();
  std::set<HWND> alive;
  std::vector<QWidget*> order;  // lowest first
  const std::optional<homescreen::Shown> home = booting_ ? std::nullopt : homescreen::Current();
  // While the device boots, nothing of what ran before shows.
  if (booting_) tops.clear();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    auto info = windows::GetWindowInfo(*it);
    if (!info || info->menuBar || !info->visible) continue;
    if (home && *it == home->window) {
      // The device's own window: drawn as its kind, under every program.
      if (!home_) home_ = new HomeScreenView(this);
      home_->Sync(*home, QRect(info->rect.left, info->rect.top, info->rect.right - info->rect.left,
                               info->rect.bottom - info->rect.top));
      home_->show();
      home_->lower();
      continue;
    }
    alive.insert(*it);
    DialogView*& view = dialogs_[*it];
    if (!view) {
      view = new DialogView(frontEnd_, this);
      view->show();
    }
    view->Sync(*info);
    order.push_back(view);
  }
  for (auto it = dialogs_.begin(); it != dialogs_.end();) {
    if (!alive.count(it->first)) {
      delete it->second;
      it = dialogs_.erase(it);
    } else {
      ++it;
    }
  }
  if (home_ && !home) home_->hide();

  SyncBubble();
  LayOutOverlays();

  // The bars show what is topmost: an overlay, else the bubble, else the
  // active window's menu bar.
  windows::TitleBar bar = windows::GetTitleBar();
  QString caption = ToQ(bar.caption);
  bool ok = bar.okButton;
  std::vector<Softkey> keys;
  Overlay* top = TopOverlay();
  if (top) {
    // A box over the file dialog shows under that dialog's title.
    for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it) {
      if (!(*it)->Caption().isEmpty()) {
        caption = (*it)->Caption();
        ok = false;
        break;
      }
    }
    keys = top->Softkeys();
  } else if (bubble_ && !bubble_->isHidden()) {
    auto bubbles = shell::Bubbles();
    if (!bubbles.empty()) {
      const shell::Bubble& b = bubbles.back();
      for (size_t i = 0; i < b.softkeys.size() && i < 2; ++i) {
        CLSID clsid = b.clsid;
        DWORD id = b.id;
        int index = static_cast<int>(i);
        keys.push_back({ToQ(b.softkeys[i].title), true, [this, clsid, id, index] {
                          frontEnd_.Post([clsid, id, index] { shell::PressBubbleSoftkey(clsid, id, index); });
                        }});
      }
    }
  } else if (HWND active = windows::ActiveWindow()) {
    if (auto menu = shell::MenuBarOf(active)) {
      HWND barWindow = menu->window;
      for (size_t i = 0; i < menu->softkeys.size() && i < 2; ++i) {
        int index = static_cast<int>(i);
        const shell::MenuBarSoftkey& key = menu->softkeys[i];
        // A home screen's label comes from the registry and shows whole.
        keys.push_back({key.mnemonics ? WithoutMnemonics(key.label) : ToQ(key.label), key.enabled, [this, barWindow, index] {
                          frontEnd_.Post([barWindow, index] { shell::PressSoftkey(barWindow, index); });
                        }});
      }
    }
  }
  if (booting_) {
    caption.clear();
    ok = false;
    keys.clear();
  }
  std::function<void()> start;
  // The Start mark opens the Start menu over whatever runs, as on the device.
  if (!booting_ && !top && homescreen::Current()) start = [this] { frontEnd_.Post([] { homescreen::OpenStartMenu(); }); };
  title_->Sync(caption, ClockShown(), ok, [this] { frontEnd_.Post([] { windows::PressCaptionOk(); }); }, look,
               std::move(start));
  title_->setVisible(!booting_);
  menuBar_->setVisible(!booting_);
  menuBar_->Sync(std::move(keys), look);
  // A dropped list lies over everything of the dialog and its bars.
  HWND droppedCombo = windows::DroppedComboBox();
  auto dropped = droppedCombo && !TopOverlay() ? windows::GetWindowInfo(droppedCombo) : std::nullopt;
  list_->Sync(dropped ? &*dropped : nullptr);
  // Above the dialogs: the bubble, the overlays, the bars, the wait cursor,
  // a dropped list.
  if (bubble_) order.push_back(bubble_);
  order.insert(order.end(), overlays_.begin(), overlays_.end());
  order.push_back(title_);
  order.push_back(menuBar_);
  if (waitCursor_) order.push_back(waitCursor_);
  order.push_back(list_);
  RaiseInOrder(order);
}

void DeviceScreen::PressSoftkey(int index) {
  Sync();
  menuBar_->Press(index);
}

std::vector<Softkey> DeviceScreen::ShownSoftkeys() const { return menuBar_->softkeys(); }

void DeviceScreen::SyncBubble() {
  auto bubbles = shell::Bubbles();
  if (bubbles.empty()) {
    if (bubble_) bubble_->hide();
    return;
  }
  const Look look = LookNow();
  const shell::Bubble& b = bubbles.back();
  if (!bubble_) {
    bubble_ = new QWidget(this);
    bubble_->setObjectName(QStringLiteral("bubble"));
    bubble_->setAttribute(Qt::WA_StyledBackground);
    bubbleTitle_ = new QLabel(bubble_);
    bubbleTitle_->setObjectName(QStringLiteral("bubble-title"));
    bubbleBody_ = new QLabel(bubble_);
    bubbleBody_->setObjectName(QStringLiteral("bubble-body"));
    bubbleBody_->setTextFormat(Qt::RichText);
    bubbleBody_->setWordWrap(true);
    bubbleBody_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  SetSheet(bubble_, QStringLiteral("#bubble { background: #fffdf3; border: %1px solid #6d7f99;"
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
  bubbleTitle_->setText(ToQ(b.title));
  bubbleBody_->setText(ToQ(b.html));
  const int margin = look.Px(4), pad = look.Px(6);
  const int w = size_.width() - 2 * margin;
  const int titleH = look.Px(20);
  const int bodyH = std::max(look.Px(24), bubbleBody_->heightForWidth(w - 2 * pad));
  const int h = std::min(titleH + bodyH + 2 * pad, (size_.height() - windows::TitleBarHeight()) / 2);
  const int bottom = size_.height() - windows::MenuBarHeight() - margin;
  bubble_->setGeometry(margin, bottom - h, w, h);
  bubbleTitle_->setGeometry(0, 0, w, titleH);
  bubbleBody_->setGeometry(pad, titleH + pad, w - 2 * pad, h - titleH - 2 * pad);
  bubble_->show();
}

void DeviceScreen::LayOutOverlays() {
  for (Overlay* overlay : overlays_) {
    overlay->Relayout();
  }
}

void DeviceScreen::PushOverlay(Overlay* overlay) {
  overlays_.push_back(overlay);
  overlay->setParent(this);
  overlay->show();
  Sync();
}

void DeviceScreen::PopOverlay(Overlay* overlay) {
  std::erase(overlays_, overlay);
  overlay->hide();
  overlay->setParent(nullptr);
  Sync();
}

void DeviceScreen::SetWaiting(bool waiting) {
  if (!waitCursor_) {
    waitCursor_ = new WaitWheel(this);
    waitCursor_->setObjectName(QStringLiteral("waitcursor"));
    waitCursor_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const Look look = LookNow();
  const int d = look.Px(32);
  waitCursor_->setGeometry((width() - d) / 2, (height() - d) / 2, d, d);
  waitCursor_->setVisible(waiting);
  if (waiting) {
    if (!QGuiApplication::overrideCursor()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_->raise();
    // The program holds the thread while it waits: paint now.
    repaint();
  } else {
    if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    update();
  }
}

void DeviceScreen::SetBooting(bool booting) {
  booting_ = booting;
  MarkDirty();
  if (booting) {
    // What ran before the restart is gone from the model without a word.
    for (auto& [hwnd, view] : dialogs_) delete view;
    dialogs_.clear();
    if (home_) home_->hide();
  }
  Sync();
  repaint();
}

QString DeviceScreen::ClockShown() const {
  // The Today screen shows the time in its title bar; a program's bar has
  // room for its caption instead.
  if (!HomeUp() || TopOverlay() || homescreen::Current()->look != homescreen::Look::Today) return {};
  const int minutes = clock::MinutesPastMidnight();
  return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool DeviceScreen::HomeUp() const {
  if (booting_ || !home_ || home_->isHidden()) return false;
  auto home = homescreen::Current();
  return home && windows::ActiveWindow() == home->window;
}

void DeviceScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (booting_) {
    PaintBootScreen(painter, rect());
    return;
  }
  // A wallpaper where no window covers the screen (no home screen runs).
  QLinearGradient wall(0, 0, 0, height());
  wall.setColorAt(0, QColor(0x2b, 0x5d, 0x9e));
  wall.setColorAt(1, QColor(0x9c, 0xc3, 0xe8));
  painter.fillRect(rect(), wall);
}

}  // namespace host::qt
