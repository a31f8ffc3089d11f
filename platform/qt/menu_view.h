// One of the modal things the front end shows over the dialog.
#pragma once

#include "qt/device_screen.h"

#include <QString>

class QPushButton;

namespace host::qt {

// A popup menu rising from the menu bar.
class MenuView : public Overlay {
 public:
  // Shows `menu` with its corner near (x, y), screen pixels; returns the
  // command picked, or 0 when the menu was dismissed.
  static UINT Pick(DeviceScreen& screen, HMENU menu, int x, int y);

  std::vector<Softkey> Softkeys() override;
  bool Key(int key, Qt::KeyboardModifiers modifiers) override;
  void Relayout() override;
  bool Dismiss() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  MenuView(DeviceScreen& screen, HMENU menu, int x, int y);
  void Choose(int row);
  void Highlight(int row);

  DeviceScreen& screen_;
  std::vector<Softkey> underneath_;  // the bar's keys when the menu opened
  int heldKey_ = -1;                 // the softkey that opened it, or -1
  QWidget* panel_;
  struct Row {
    QPushButton* button = nullptr;  // null for a separator
    UINT id = 0;
    HMENU submenu = nullptr;
    bool enabled = true;
  };
  std::vector<Row> rows_;
  // The corner asked for, as a share of the screen then, so that a turn keeps
  // the menu where it belongs (on the bar, under its key).
  QPointF anchor_;
  bool onBar_ = false;
  int iconRoom_ = 0;  // what the rows' icons take before their text
  int highlighted_ = -1;
  bool done_ = false;
  UINT result_ = 0;
};

}  // namespace host::qt
