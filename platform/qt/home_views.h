// The device's own screens in the Qt front end: the boot screen and the home
// screen, drawn in the manner of its kind (the Today screen's date, owner
// and items; the TouchFLO screens' clock and tabs). The softkeys are the
// home screen's menu bar, which the screen's menu bar view shows.
#pragma once

#include "homescreen/host_homescreen.h"

#include <QWidget>

class QPainter;

namespace host::qt {

class HomeScreenView : public QWidget {
 public:
  explicit HomeScreenView(QWidget* parent);
  // Shows `shown` at the home window's rectangle (screen pixels).
  void Sync(const homescreen::Shown& shown, const QRect& frame);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void PaintToday(QPainter& painter);
  void PaintTouchFlo(QPainter& painter, bool threeD);

  homescreen::Shown shown_;
};

// The boot screen over the whole device screen.
void PaintBootScreen(QPainter& painter, const QRect& screen);

}  // namespace host::qt
