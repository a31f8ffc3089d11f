/*
 * Shows a popup menu as an overlay and returns the command picked. Pick builds the view, puts it
 * on the screen and runs a nested loop until done_ is set; clicks, keys, softkeys and taps beside
 * the panel all end there by setting done_, and only Choose sets result_ as well. A submenu is a
 * second Pick run from inside Choose, so menus nest on the call stack. The rows are built once in
 * the constructor; Relayout then only shortens, sizes and places them, and can be run again at any
 * time.
 */
#include "qt/menu_view.h"

#include "homescreen/host_homescreen.h"
#include "icons/device_icons.h"
#include "shell/host_shell.h"
#include "windows/host_windows.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace host::qt {

namespace {

// A row of a menu, with the icon of its entry at its left where the menu
// has icons (the Start menu's).
class MenuRow : public QPushButton {
 public:
  MenuRow(const QString& text, const QString& icon, int iconSize, int left, QWidget* parent)
      : QPushButton(text, parent), icon_(icon), size_(iconSize), left_(left) {
    setProperty("iconName", icon);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The button paints itself first, so that the icon lies over its background or highlight. That
    // painter has ended by the time the one below opens on the same widget.
    QPushButton::paintEvent(event);
    if (icon_.isEmpty()) return;
    const QRect at(left_, (height() - size_) / 2, size_, size_);
    setProperty("iconRect", at);
    QImage image = icons::Render(icon_, size_);
    if (image.isNull()) image = icons::Render(QString::fromUtf16(icons::kGeneric), size_);
    QPainter painter(this);
    painter.drawImage(at.topLeft(), image);
  }

 private:
  QString icon_;
  int size_;
  int left_;
};

}  // namespace

MenuView::MenuView(DeviceScreen& screen, HMENU menu, int x, int y) : Overlay(&screen), screen_(screen) {
  setObjectName(QStringLiteral("menu"));
  const Look look = LookNow();
  const windows::Screen now = windows::GetScreen();
  // Stored as a share of the screen: x = 60 on a width of 240 gives 0.25, which Relayout turns
  // into 80 once the width is 320. The max keeps a zero size from dividing.
  anchor_ = QPointF(x / double(std::max(1, now.width)), y / double(std::max(1, now.height)));
  onBar_ = y >= windows::WorkArea().bottom;
  underneath_ = screen.ShownSoftkeys();
  if (auto open = shell::SoftkeyMenuOpen()) heldKey_ = open->index;
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("panel"));
  panel_->setAttribute(Qt::WA_StyledBackground);
  const std::vector<windows::MenuItemInfo> items = windows::MenuItems(menu);
  std::vector<QString> icons;
  // Separators are asked about too, so that icons[i] stays the icon of items[i].
  for (size_t i = 0; i < items.size(); ++i) icons.push_back(ToQ(homescreen::StartMenuIcon(menu, static_cast<int>(i))));
  // The text moves over for the icons where the menu has any.
  const bool withIcons = std::any_of(icons.begin(), icons.end(), [](const QString& icon) { return !icon.isEmpty(); });
  const int pad = look.Px(8), iconSize = look.Px(16);
  // With Px(16) as 16, Px(6) as 6 and a padding of 8, the icon takes 8 to 24 and the text starts
  // at 30; without icons it starts at 8.
  iconRoom_ = withIcons ? iconSize + look.Px(6) : 0;
  panel_->setStyleSheet(
      QStringLiteral("#panel { background: #ffffff; border: %1px solid #6d7f99; }"
                     "QPushButton { color: #1a1a1a; background: transparent; border: none; text-align: left;"
                     " padding: 0px %2px 0px %4px; font: %3px 'DejaVu Sans'; }"
                     "QPushButton:disabled { color: #9aa3ae; }"
                     "QPushButton[highlighted=\"true\"] { color: white; background: #2f6bd0; }")
          .arg(std::max(1, look.Px(1)))
          .arg(pad)
          .arg(look.Px(12))
          .arg(pad + iconRoom_));
  for (size_t i = 0; i < items.size(); ++i) {
    const windows::MenuItemInfo& item = items[i];
    Row row;
    row.id = item.id;
    row.submenu = item.submenu;
    row.enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
    if (!(item.flags & MF_SEPARATOR)) {
      QString text = WithoutMnemonics(item.text);
      if (item.flags & MF_CHECKED) text = QStringLiteral("\u2713 ") + text;
      if (item.submenu) text += QStringLiteral("  \u25b8");
      row.button = new MenuRow(ForButton(text), icons[i], iconSize, pad, panel_);
      row.button->setProperty("label", text);
      row.button->setObjectName(QStringLiteral("menu-item-%1").arg(item.id));
      row.button->setFocusPolicy(Qt::NoFocus);
      row.button->setEnabled(row.enabled);
      // The position is captured, not the row's address, because rows_ may still move its elements
      // as it grows. Separators get a row as well, so positions here match those in the menu.
      const int index = static_cast<int>(rows_.size());
      connect(row.button, &QPushButton::clicked, [this, index] { Choose(index); });
    }
    rows_.push_back(row);
  }
  Relayout();
}

UINT MenuView::Pick(DeviceScreen& screen, HMENU menu, int x, int y) {
  // The keys underneath stay on the bar; pressing one closes the menu.
  screen.Sync();
  // The view reads the bar's keys in its constructor, which is why the screen is synced first.
  MenuView view(screen, menu, x, y);
  {
    OverlayShown shown(screen, view);
    screen.frontEnd().EndHereIfFirstFrame();
    RunNestedLoop(screen.frontEnd(), [&] { return view.done_; });
  }
  // The loop also ends when the window closes, with done_ still false; that counts as no command.
  return view.done_ ? view.result_ : 0;
}

std::vector<Softkey> MenuView::Softkeys() {
  // The bar keeps its labels, the key of the menu held down; pressing either
  // key while the menu is open closes it, as on the device.
  std::vector<Softkey> keys;
  for (size_t i = 0; i < 2; ++i) {
    Softkey key{i < underneath_.size() ? underneath_[i].label : QString(), true, [this] { done_ = true; }};
    // Without an opening softkey heldKey_ is -1 and neither key is drawn held.
    key.pressed = static_cast<int>(i) == heldKey_;
    keys.push_back(std::move(key));
  }
  return keys;
}

void MenuView::Choose(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  // The reference stays good through the nested loop below, as rows_ is not changed after
  // construction.
  const Row& r = rows_[row];
  if (!r.button || !r.enabled) return;
  if (r.submenu) {
    // The panel's place is relative to the overlay and the overlay's to the screen, so the sum is
    // in screen pixels. Relayout puts a panel's lower edge at the y given, so the submenu ends
    // level with its row.
    QPoint at = panel_->geometry().topRight() + geometry().topLeft();
    UINT picked = Pick(screen_, r.submenu, at.x(), at.y() + r.button->y() + r.button->height());
    if (picked) {
      result_ = picked;
      done_ = true;
    }
    // Leaving a submenu without a pick keeps this menu open.
    return;
  }
  result_ = r.id;
  done_ = true;
}

void MenuView::Highlight(int row) {
  highlighted_ = row;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (!rows_[i].button) continue;
    // The style sheet selects on this property, but Qt does not look at it again by itself;
    // unpolish and polish make the new colours show. A row of -1 clears the highlight.
    rows_[i].button->setProperty("highlighted", i == row);
    rows_[i].button->style()->unpolish(rows_[i].button);
    rows_[i].button->style()->polish(rows_[i].button);
  }
}

bool MenuView::Key(int key, Qt::KeyboardModifiers) {
  const int count = static_cast<int>(rows_.size());
  // Finds the next enabled row in a direction, wrapping round and passing over separators. With 4
  // rows, a step of -1 from 0 gives (-1 % 4 + 4) % 4 = 3. An empty menu never enters the loop, so
  // there is no division by zero.
  auto step = [&](int from, int by) {
    for (int i = 1; i <= count; ++i) {
      int at = ((from + by * i) % count + count) % count;
      if (rows_[at].button && rows_[at].enabled) return at;
    }
    return -1;
  };
  if (key == Qt::Key_Escape) done_ = true;
  else if (key == Qt::Key_Down) Highlight(step(highlighted_ < 0 ? -1 : highlighted_, 1));
  else if (key == Qt::Key_Up) Highlight(step(highlighted_ < 0 ? 0 : highlighted_, -1));
  else if (key == Qt::Key_Return || key == Qt::Key_Enter) Choose(highlighted_);
  return true;
}

bool MenuView::Dismiss() {
  done_ = true;
  return true;
}

// Presses on a separator or the panel's border reach this handler too, hence the test against the
// panel.
void MenuView::mousePressEvent(QMouseEvent* event) {
  // A tap beside the menu dismisses it.
  if (!panel_->geometry().contains(event->position().toPoint())) done_ = true;
}

void MenuView::Relayout() {
  const Look look = LookNow();
  const QRect work = WorkRect();
  setGeometry(work);
  const int rowH = look.Px(22), sepH = look.Px(7);
  QFontMetrics metrics(look.Font(12));
  int w = look.Px(90), h = 2 * std::max(1, look.Px(1));
  const int room = look.Px(28) + iconRoom_;  // the row's padding, its icon and a little air
  for (const Row& r : rows_) {
    // Measured from the full label, since the button's text may have been shortened by an earlier
    // pass.
    if (r.button) w = std::max(w, metrics.horizontalAdvance(r.button->property("label").toString()) + room);
    h += r.button ? rowH : sepH;
  }
  // No wider than the screen: a long name ends in an ellipsis.
  w = std::min(w, work.width());
  for (const Row& r : rows_) {
    if (!r.button) continue;
    const QString label = r.button->property("label").toString();
    r.button->setText(ForButton(metrics.horizontalAdvance(label) > w - room ? Elided(look.Font(12), label, w - room)
                                                                              : label));
  }
  // The menu rises from the softkey: its lower edge on the menu bar.
  const windows::Screen now = windows::GetScreen();
  const int ax = static_cast<int>(anchor_.x() * now.width + 0.5);
  // QRect::bottom() is the last row inside, so 1 is added to get the edge itself. With a work area
  // from 26 to 294 and a panel 100 high, y below becomes 294 - 26 - 100 = 168.
  const int ay = onBar_ ? work.bottom() + 1 : static_cast<int>(anchor_.y() * now.height + 0.5);
  int x = std::clamp(ax - work.left(), 0, std::max(0, work.width() - w));
  int y = std::clamp(ay - work.top() - h, 0, std::max(0, work.height() - h));
  panel_->setGeometry(x, y, w, h);
  int top = std::max(1, look.Px(1));
  for (Row& r : rows_) {
    if (r.button) {
      r.button->setGeometry(std::max(1, look.Px(1)), top, w - 2 * std::max(1, look.Px(1)), rowH);
      top += rowH;
    } else {
      // The name carries the line's top, so a later pass that arrives at the same top finds it
      // again.
      auto* line = panel_->findChild<QWidget*>(QStringLiteral("sep-%1").arg(top));
      if (!line) {
        line = new QWidget(panel_);
        line->setObjectName(QStringLiteral("sep-%1").arg(top));
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, Look::kFrame);
        line->setPalette(palette);
      }
      line->setGeometry(look.Px(6), top + sepH / 2, w - 2 * look.Px(6), std::max(1, look.Px(1)));
      top += sepH;
    }
  }
}

}  // namespace host::qt
