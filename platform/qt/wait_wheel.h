// The device's busy wheel, shown in the middle of the screen while the
// program waits.
#pragma once

#include <QWidget>

namespace host::qt {

class WaitWheel : public QWidget {
 public:
  explicit WaitWheel(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace host::qt
