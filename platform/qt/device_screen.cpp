#include "qt/device_screen.h"

#include "homescreen/host_homescreen.h"
#include "qt/bubble_view.h"
#include "qt/control_views.h"
#include "qt/dialog_view.h"
#include "qt/home_views.h"
#include "qt/menu_bar_view.h"
#include "qt/title_bar_view.h"
#include "qt/wait_wheel.h"
#include "shell/host_shell.h"
#include "system/host_clock.h"
#include "windows/host_windows.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <set>

namespace host::qt {

namespace {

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

}  // namespace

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
  FollowScreenSize(look);
  dirty_ = false;
  const std::vector<std::pair<size_t, QWidget*>> dialogs = SyncWindows();
  SyncBubble();
  LayOutOverlays();
  SyncBars(look);
  // A dropped list lies over everything of the dialog and its bars.
  HWND droppedCombo = windows::DroppedComboBox();
  auto dropped = droppedCombo && !TopOverlay() ? windows::GetWindowInfo(droppedCombo) : std::nullopt;
  list_->Sync(dropped ? &*dropped : nullptr);
  Stack(dialogs);
}

void DeviceScreen::Stack(const std::vector<std::pair<size_t, QWidget*>>& dialogs) {
  std::vector<QWidget*> order;
  size_t overDialogs = 0;  // where the uppermost dialog ends
  for (size_t level = 0; level <= overlays_.size(); ++level) {
    for (const auto& [at, view] : dialogs) {
      if (at != level) continue;
      order.push_back(view);
      overDialogs = order.size();
    }
    if (level < overlays_.size()) order.push_back(overlays_[level].overlay);
  }
  if (bubble_) order.insert(order.begin() + static_cast<std::ptrdiff_t>(overDialogs), bubble_);
  order.push_back(title_);
  order.push_back(menuBar_);
  if (waitCursor_) order.push_back(waitCursor_);
  order.push_back(list_);
  RaiseInOrder(order);
}

size_t DeviceScreen::LevelOf(HWND window) const {
  for (size_t level = 0; level < overlays_.size(); ++level)
    if (overlays_[level].beneath.count(window)) return level;
  return overlays_.size();
}

Overlay* DeviceScreen::TopOverlay() const {
  if (overlays_.empty()) return nullptr;
  for (const auto& [hwnd, view] : dialogs_)
    if (!view->isHidden() && LevelOf(hwnd) == overlays_.size()) return nullptr;
  return overlays_.back().overlay;
}

void DeviceScreen::PressStart() {
  if (booting_ || !homescreen::Current()) return;
  // Over an open Start menu, the key closes it, Programs and all.
  bool closed = false;
  if (TopOverlay())
    for (auto it = overlays_.rbegin(); it != overlays_.rend() && it->overlay->Dismiss(); ++it) closed = true;
  if (!closed) frontEnd_.PressStart();
}

// A turn or another density: everything is laid out anew, the dialogs'
// views made again in the new look.
void DeviceScreen::FollowScreenSize(const Look& look) {
  const QSize size = DeviceSize();
  if (size != size_ || property("scale").toDouble() != look.scale) {
    size_ = size;
    setFixedSize(size);
    setProperty("scale", look.scale);
    setStyleSheet(StyleSheet(look));
    for (auto& [hwnd, view] : dialogs_) delete view;
    dialogs_.clear();
  }
  title_->setGeometry(0, 0, size.width(), windows::TitleBarHeight());
  const int barH = windows::MenuBarHeight();
  menuBar_->setGeometry(0, size.height() - barH, size.width(), barH);
}

std::vector<std::pair<size_t, QWidget*>> DeviceScreen::SyncWindows() {
  std::vector<HWND> tops = windows::TopLevelWindows();
  std::set<HWND> alive;
  std::vector<std::pair<size_t, QWidget*>> order;  // lowest first
  const std::optional<homescreen::Shown> home = booting_ ? std::nullopt : homescreen::Current();
  // While the device boots, nothing of what ran before shows.
  if (booting_) tops.clear();
  // Lowest first, so that raising stacks them as the model does.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    auto info = windows::GetWindowInfo(*it);
    if (!info || info->menuBar || !info->visible) continue;
    if (home && *it == home->window) {
      // The device's own window: drawn as its kind, under every program.
      if (!home_) home_ = new HomeScreenView(this);
      home_->Sync(*home, ToRect(info->rect));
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
    order.emplace_back(LevelOf(*it), view);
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
  return order;
}

// The bars show what is topmost: an overlay, else the bubble, else the
// active window's menu bar.
DeviceScreen::Bars DeviceScreen::TopmostBars() const {
  if (booting_) return {};
  windows::TitleBar bar = windows::GetTitleBar();
  Bars shown{ToQ(bar.caption), bar.okButton, {}};
  if (Overlay* top = TopOverlay()) {
    // A box over the file dialog shows under that dialog's title.
    for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it) {
      if (!it->overlay->Caption().isEmpty()) {
        shown.caption = it->overlay->Caption();
        shown.ok = false;
        break;
      }
    }
    shown.keys = top->Softkeys();
  } else if (bubble_ && !bubble_->isHidden()) {
    shown.keys = BubbleSoftkeys();
  } else {
    shown.keys = MenuBarSoftkeys();
  }
  return shown;
}

std::vector<Softkey> DeviceScreen::BubbleSoftkeys() const {
  std::vector<Softkey> keys;
  auto bubbles = shell::Bubbles();
  if (bubbles.empty()) return keys;
  const shell::Bubble& b = bubbles.back();
  for (size_t i = 0; i < b.softkeys.size() && i < 2; ++i) {
    CLSID clsid = b.clsid;
    DWORD id = b.id;
    int index = static_cast<int>(i);
    keys.push_back({ToQ(b.softkeys[i].title), true, [this, clsid, id, index] {
                      frontEnd_.Post([clsid, id, index] { shell::PressBubbleSoftkey(clsid, id, index); });
                    }});
  }
  return keys;
}

std::vector<Softkey> DeviceScreen::MenuBarSoftkeys() const {
  std::vector<Softkey> keys;
  HWND active = windows::ActiveWindow();
  auto menu = active ? shell::MenuBarOf(active) : std::nullopt;
  if (!menu) return keys;
  HWND barWindow = menu->window;
  for (size_t i = 0; i < menu->softkeys.size() && i < 2; ++i) {
    int index = static_cast<int>(i);
    const shell::MenuBarSoftkey& key = menu->softkeys[i];
    // A home screen's label comes from the registry and shows whole.
    keys.push_back(
        {key.mnemonics ? WithoutMnemonics(key.label) : ToQ(key.label), key.enabled,
         [this, barWindow, index] { frontEnd_.Post([barWindow, index] { shell::PressSoftkey(barWindow, index); }); }});
  }
  return keys;
}

void DeviceScreen::SyncBars(const Look& look) {
  Bars shown = TopmostBars();
  std::function<void()> start;
  // The Start mark opens the Start menu over whatever runs, as on the device:
  // a program, File Explorer, a file dialog, a box.
  if (!booting_ && homescreen::Current()) start = [this] { PressStart(); };
  title_->Sync(shown.caption, ClockShown(), shown.ok, [this] { frontEnd_.Post([] { windows::PressCaptionOk(); }); },
               look, std::move(start));
  title_->setVisible(!booting_);
  menuBar_->setVisible(!booting_);
  menuBar_->Sync(std::move(shown.keys), look);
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
  if (!bubble_) bubble_ = new BubbleView(this);
  bubble_->Sync(bubbles.back(), size_);
}

void DeviceScreen::LayOutOverlays() {
  for (const Layer& layer : overlays_) layer.overlay->Relayout();
}

void DeviceScreen::PushOverlay(Overlay* overlay) {
  const std::vector<HWND> tops = windows::TopLevelWindows();
  overlays_.push_back({overlay, std::set<HWND>(tops.begin(), tops.end())});
  overlay->setParent(this);
  overlay->show();
  Sync();
}

void DeviceScreen::PopOverlay(Overlay* overlay) {
  std::erase_if(overlays_, [overlay](const Layer& layer) { return layer.overlay == overlay; });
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
