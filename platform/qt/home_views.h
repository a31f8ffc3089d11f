// The device's own screens in the Qt front end: the boot screen and the home
// screen, drawn in the manner of its kind (the Today screen's date, owner
// and items; the TouchFLO screens' clock and tabs), each row and tab with its
// icon, the one the direction pad marks marked. The softkeys are the home
// screen's menu bar, which the screen's menu bar view shows.
#pragma once

#include "homescreen/host_homescreen.h"

#include <QRect>
#include <QWidget>

#include <vector>

class QPainter;

namespace host::qt {

struct Look;

class HomeScreenView : public QWidget {
 public:
  explicit HomeScreenView(QWidget* parent);
  // Shows `shown` at the home window's rectangle (screen pixels). The view
  // carries what it shows as properties: "look", "homeName", "owner",
  // "items", "entries" (the rows' or tabs' names), "selected", and where it
  // draws each entry's icon ("iconRects", "iconNames").
  void Sync(const homescreen::Shown& shown, const QRect& frame);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // Where each entry of the Today screen's rows or the TouchFLO strip lies,
  // and its icon in it.
  struct Place {
    QRect area;
    QRect icon;
  };
  std::vector<Place> LayOut(const Look& look) const;
  void PaintToday(QPainter& painter, const std::vector<Place>& places);
  void PaintTouchFlo(QPainter& painter, bool threeD, const std::vector<Place>& places);
  void PaintIcon(QPainter& painter, const homescreen::ItemLook& entry, const QRect& at);

  homescreen::Shown shown_;
};

// The boot screen over the whole device screen.
void PaintBootScreen(QPainter& painter, const QRect& screen);

}  // namespace host::qt
