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

namespace host::qt {

void DeviceWindow::SetZoom(int zoom) {
  zoom_ = std::clamp(zoom, 0, kMaxZoom);
  FitToScreen();
}

namespace {
constexpr int kBezel = 18, kHintHeight = 34;
}

// The largest whole multiple of the device's pixels that fits the host
// screen's room with the frame around it; 1 when not even that fits.
int DeviceWindow::FittingZoom(QSize device) const {
  QScreen* desktop = QWidget::screen() ? QWidget::screen() : QGuiApplication::primaryScreen();
  if (!desktop) return 1;
  // Room for the window manager's own frame as well.
  const QSize room = desktop->availableGeometry().size() - QSize(2 * kBezel + 16, 2 * kBezel + kHintHeight + 48);
  const int fits = std::min(room.width() / std::max(1, device.width()), room.height() / std::max(1, device.height()));
  return std::clamp(fits, 1, kMaxZoom);
}

// The frame: a dark bezel around the screen, the hint below it.
void DeviceWindow::FitToScreen() {
  screen_->Sync();
  const QSize program = screen_->DeviceSize();
  // A program without the high-resolution marker draws in fewer pixels than
  // the device has; the device scales them up.
  const int programScale = windows::ProgramScale();
  shownZoom_ = zoom_ ? zoom_ : FittingZoom(program * programScale);
  const int factor = shownZoom_ * programScale;
  const QSize shown = program * factor;
  view_->resetTransform();
  view_->scale(factor, factor);
  view_->scene()->setSceneRect(0, 0, program.width(), program.height());
  view_->setGeometry(kBezel, kBezel, shown.width(), shown.height());
  hint_->setText(QStringLiteral("F1 / F2 softkeys \u00b7 Ctrl+Esc or Super: Start \u00b7 F9 or Ctrl+R turns"
                                " \u00b7 Ctrl+plus / minus zoom (%1\u00d7) \u00b7 F12 soft reset")
                     .arg(shownZoom_));
  hint_->setGeometry(4, kBezel + shown.height() + 2, shown.width() + 2 * kBezel - 8, kHintHeight);
  reset_->move(shown.width() + kBezel + (kBezel - reset_->width()) / 2, kBezel + shown.height() - reset_->height() - 4);
  setFixedSize(shown.width() + 2 * kBezel, kBezel + shown.height() + kHintHeight + kBezel / 2);
}

}  // namespace host::qt
