// The host's keyboard on the desktop window: the emulator's own keys first,
// then what is shown over the dialog, then the device's keyboard.
#include "qt/device_window.h"

#include "qt/device_screen.h"
#include "qt/input.h"
#include "windows/host_windows.h"

#include <QApplication>
#include <QKeyEvent>

namespace host::qt {

namespace {

// Keys go to the model, never to the mirror widgets themselves, so that the
// window system decides what they do. The handler only records them: first
// the emulator's own keys, then what is shown over the dialog, then the
// device's keyboard (DeliverKey).
class KeyRouter : public QObject {
 public:
  KeyRouter(QtFrontEnd& frontEnd, DeviceWindow& window) : QObject(&window), frontEnd_(frontEnd), window_(window) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const bool down = event->type() == QEvent::KeyPress;
    if (!down && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    // The screen is its own window inside the view that zooms it.
    if (!widget || (widget->window() != &window_ && widget->window() != window_.screen())) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (window_.HardwareKey(*key, down)) return true;
    if (Overlay* overlay = window_.screen()->TopOverlay()) return down ? overlay->Key(key->key(), key->modifiers()) : false;
    return DeliverKey(frontEnd_, *key, down);
  }

 private:
  QtFrontEnd& frontEnd_;
  DeviceWindow& window_;
};

}  // namespace

void DeviceWindow::RouteKeys() { qApp->installEventFilter(new KeyRouter(frontEnd_, *this)); }

// Taken on press and release alike; each acts once, on its press.
bool DeviceWindow::HardwareKey(const QKeyEvent& key, bool down) {
  const bool ctrl = key.modifiers() & Qt::ControlModifier;
  const bool act = down && !key.isAutoRepeat();
  const bool super = key.key() == Qt::Key_Super_L || key.key() == Qt::Key_Super_R || key.key() == Qt::Key_Meta;
  // Super alone opens the Start menu, on its release, as the desktop's does;
  // with another key it was part of a shortcut of the desktop's.
  if (down && !super) superAlone_ = false;
  switch (key.key()) {
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Meta:
      if (act) superAlone_ = true;
      if (!down && !key.isAutoRepeat() && superAlone_) {
        superAlone_ = false;
        screen_->PressStart();
      }
      return true;
    case Qt::Key_Menu:
      if (act) screen_->PressStart();
      return true;
    case Qt::Key_Escape:
      if (!ctrl) return false;
      if (act) screen_->PressStart();
      return true;
    case Qt::Key_F1:
    case Qt::Key_F2:
      if (act) screen_->PressSoftkey(key.key() == Qt::Key_F1 ? 0 : 1);
      return true;
    case Qt::Key_F9:
      if (act) frontEnd_.PostDeviceInput([] { windows::RotateScreen(); });
      return true;
    case Qt::Key_R:
      if (!ctrl) return false;
      if (act) frontEnd_.PostDeviceInput([] { windows::RotateScreen(); });
      return true;
    case Qt::Key_F12:  // the soft-reset button, whatever is shown: under a box too
      if (act) frontEnd_.PressResetButton();
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // the plus key without Shift
      if (!ctrl) return false;
      // No further than the host screen holds: past it the softkeys go out
      // of reach. A larger --zoom stays as asked.
      if (act && shownZoom_ < FittingZoom(screen_->DeviceSize() * windows::ProgramScale())) ZoomBy(1);
      return true;
    case Qt::Key_Minus:
      if (!ctrl) return false;
      if (act && shownZoom_ > 1) ZoomBy(-1);
      return true;
    default: return false;
  }
}

}  // namespace host::qt
