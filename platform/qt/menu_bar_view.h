// The device's menu bar: the two softkeys of what is topmost, and the input
// panel's key between them.
#pragma once

#include "qt/look.h"
#include "qt/overlay.h"

#include <QWidget>

#include <vector>

class QPushButton;

namespace host::qt {

class MenuBarView : public QWidget {
 public:
  explicit MenuBarView(QWidget* parent);

  void Press(int i);
  const std::vector<Softkey>& softkeys() const { return softkeys_; }
  void Sync(std::vector<Softkey> softkeys, const Look& look);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPushButton* keys_[2];
  std::vector<Softkey> softkeys_;
};

}  // namespace host::qt
