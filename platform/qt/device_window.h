// The desktop window: the device's screen in a device frame, with the key
// hint and the soft-reset button. The screen shows each device pixel as
// zoom x zoom host pixels.
#pragma once

#include "qt/qt_frontend.h"

#include <QSize>
#include <QWidget>

class QGraphicsProxyWidget;
class QGraphicsView;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace host::qt {

class DeviceScreen;

class DeviceWindow : public QWidget {
 public:
  static constexpr int kMaxZoom = 8;

  explicit DeviceWindow(QtFrontEnd& frontEnd);
  DeviceScreen* screen() { return screen_; }
  void FitToScreen();  // the device turned or was resized
  // The title says which emulator this is: the program's name, the image's
  // folder and the home screen running, "Quendar — tf3d — TouchFLO 3D".
  void UpdateTitle();
  bool closed() const { return closed_; }
  // Host pixels for each device pixel, 1 to kMaxZoom, as asked whether it
  // fits or not; 0 asks for the largest that fits the host screen.
  void SetZoom(int zoom);
  // Ctrl+plus and Ctrl+minus: one step, kept within what fits.
  void ZoomBy(int step);
  int zoom() const { return shownZoom_; }
  // The emulator's own keys (softkeys, Start, turning, reset, zoom); true
  // when taken.
  bool HardwareKey(const QKeyEvent& key, bool down);
  QGraphicsView* view() { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  int FittingZoom(QSize device) const;
  // The host screen's pixels for each of the window's (2 on a desktop scaled
  // twice).
  double HostPixelRatio() const;
  void KeepOnScreen();
  void RouteKeys();  // the host's keys to HardwareKey, the overlays, the device

  QtFrontEnd& frontEnd_;
  DeviceScreen* screen_;
  QGraphicsView* view_;  // shows the screen at the zoom, pixel for pixel
  QGraphicsProxyWidget* proxy_;
  QLabel* hint_;
  QPushButton* reset_;  // the soft-reset button on the frame
  bool closed_ = false;
  int zoom_ = 0;       // asked for; 0: fit
  bool zoomAsked_ = false;  // on the command line: kept even where it does not fit
  int shownZoom_ = 1;  // in force
  bool superAlone_ = false;  // Super is down, and no other key since
};

}  // namespace host::qt
