// The notification bubble as the device shows it: above the menu bar, its
// title in a band and its HTML body below.
#pragma once

#include "shell/host_shell.h"

#include <QWidget>

class QLabel;

namespace host::qt {

class BubbleView : public QWidget {
 public:
  explicit BubbleView(QWidget* screen);
  // Shows `bubble` on a screen of `screen` pixels.
  void Sync(const shell::Bubble& bubble, QSize screen);

 private:
  QLabel* title_;
  QLabel* body_;
};

}  // namespace host::qt
