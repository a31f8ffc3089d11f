// The zoom of the desktop window, and its frame following the device's
// screen when it turns.
#include "qt/device_window.h"

#include "qt/device_screen.h"
#include "windows/host_windows.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace host::qt {

void DeviceWindow::SetZoom(int zoom) {
  zoom_ = std::clamp(zoom, 0, kMaxZoom);
  zoomAsked_ = zoom_ != 0;
  FitToScreen();
}

void DeviceWindow::ZoomBy(int step) {
  zoom_ = std::clamp(shownZoom_ + step, 1, kMaxZoom);
  zoomAsked_ = false;
  FitToScreen();
}

namespace {
constexpr int kBezel = 18, kHintHeight = 34;
// Room left for the window manager's own frame.
constexpr int kManagerWidth = 16, kManagerHeight = 48;
}  // namespace

double DeviceWindow::HostPixelRatio() const {
  const QScreen* desktop = QWidget::screen() ? QWidget::screen() : QGuiApplication::primaryScreen();
  return desktop ? std::max(1.0, desktop->devicePixelRatio()) : 1.0;
}

// The largest whole multiple of the device's pixels that fits the host
// screen's room with the frame around it, in the host's own pixels (a
// scaled desktop has more of them than its coordinates say); 1 when not even
// that fits.
int DeviceWindow::FittingZoom(QSize device) const {
  QScreen* desktop = QWidget::screen() ? QWidget::screen() : QGuiApplication::primaryScreen();
  if (!desktop) return 1;
  const QSize room = (desktop->availableGeometry().size() -
                      QSize(2 * kBezel + kManagerWidth, 2 * kBezel + kHintHeight + kManagerHeight)) *
                     HostPixelRatio();
  const int fits = std::min(room.width() / std::max(1, device.width()), room.height() / std::max(1, device.height()));
  return std::clamp(fits, 1, kMaxZoom);
}

// The frame: a dark bezel around the screen, the hint below it. After a
// turn too, a zoom from the keys stays within what fits; one asked for on
// the command line stays as asked.
void DeviceWindow::FitToScreen() {
  screen_->Sync();
  const QSize program = screen_->DeviceSize();
  // A program without the high-resolution marker draws in fewer pixels than
  // the device has; the device scales them up.
  const int programScale = windows::ProgramScale();
  const int fitting = FittingZoom(program * programScale);
  shownZoom_ = !zoom_ ? fitting : zoomAsked_ ? zoom_ : std::min(zoom_, fitting);
  // Whole host pixels for each device pixel: in the window's coordinates
  // that is a fraction on a scaled desktop.
  const double factor = shownZoom_ * programScale / HostPixelRatio();
  const QSize shown(static_cast<int>(std::lround(program.width() * factor)),
                    static_cast<int>(std::lround(program.height() * factor)));
  view_->resetTransform();
  view_->scale(factor, factor);
  view_->scene()->setSceneRect(0, 0, program.width(), program.height());
  view_->setGeometry(kBezel, kBezel, shown.width(), shown.height());
  hint_->setText(QStringLiteral("F1 / F2 softkeys \u00b7 Ctrl+Esc or Super: Start \u00b7 F9 or Ctrl+R turns"
                                " \u00b7 Ctrl+plus / minus zoom (%1\u00d7) \u00b7 F12 soft reset")
                     .arg(shownZoom_));
  const int hintW = shown.width() + 2 * kBezel - 8;
  const int hintH = std::max(kHintHeight, hint_->heightForWidth(hintW));
  hint_->setGeometry(4, kBezel + shown.height() + 2, hintW, hintH);
  reset_->move(shown.width() + kBezel + (kBezel - reset_->width()) / 2, kBezel + shown.height() - reset_->height() - 4);
  setFixedSize(shown.width() + 2 * kBezel, kBezel + shown.height() + hintH + kBezel / 2);
  KeepOnScreen();
}

// A window that grew (a turn, a zoom) is moved back inside the host screen,
// so that its softkeys and its reset button stay in reach.
void DeviceWindow::KeepOnScreen() {
  if (!isVisible()) return;
  const QScreen* desktop = QWidget::screen();
  if (!desktop) return;
  const QRect room = desktop->availableGeometry();
  const QRect frame = frameGeometry();  // with the window manager's frame
  const QPoint at(std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())),
                  std::clamp(frame.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
  if (at != frame.topLeft()) move(at);
}

}  // namespace host::qt
